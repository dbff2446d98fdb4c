// The per-kana action table is derived from the rules; here it is checked
// against them: after every ending that belongs to a class, and along long
// random kana sequences, one look-up gives exactly what the rules give.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "converter/kana_rules.h"
#include "converter/tables.h"
#include "tests/support.h"

namespace morvek {
namespace {

// The pending romaji with the class of its ending, as the action table
// knows it.
struct classed_romaji {
    pending_romaji p;
    std::uint16_t tail;  // class times KANA_CODES
};

std::string letters_of(const classed_romaji& r) {
    return std::string(reinterpret_cast<const char*>(r.p.romaji_buffer), r.p.romaji_len);
}

void set_letters(classed_romaji* r, const std::string& letters) {
    start_romaji(&r->p);
    // The letters are short: the bound is for aarch64 GCC's -Wstringop-overflow.
    const std::size_t n = letters.size() < ROMAJI_CAPACITY ? letters.size() : ROMAJI_CAPACITY;
    for (std::size_t i = 0; i < n; ++i) r->p.romaji_buffer[i] = static_cast<unsigned char>(letters[i]);
    r->p.romaji_len = static_cast<std::int16_t>(letters.size());
    r->tail = static_cast<std::uint16_t>(classify_tail(r->p.romaji_buffer, r->p.romaji_len) * KANA_CODES);
}

// One kana code applied by the table alone.
void apply_kana(classed_romaji* r, unsigned kana_code) {
    const kana_action& a = KANA_ACTIONS.at[r->tail + syllable_index(kana_code)];
    unsigned char* w = r->p.romaji_buffer + r->p.romaji_len - a.remove;
    std::memcpy(w, a.letters, 4);
    r->p.romaji_len = static_cast<std::int16_t>(w + a.add - r->p.romaji_buffer);
    r->tail = a.next;
}

// X followed by T only ever stands in a whole placeholder XTSU.
bool can_be_pending(const std::string& letters) {
    for (std::size_t i = letters.find("XT"); i != std::string::npos; i = letters.find("XT", i + 1))
        if (letters.compare(i, 4, "XTSU") != 0) return false;
    return true;
}

TEST(KanaActions, MatchTheRulesAfterEveryEnding) {
    // Letters that may stand before an ending; a combination that changes
    // the class (S before HI) or cannot be pending (XTA) is skipped.
    const char* prefixes[] = {"",  "A", "I",  "U",  "E",  "O",  "N",    "K",  "S",   "C",
                              "H", "T", "X",  "F",  "V",  "D",  "J",    "Y",  "XT",  "SH",
                              "CH", "KA", "XTS", "XTSU", "NI", "KYA", "XYA", "TTSU"};
    auto rules = std::make_unique<classed_romaji>();
    auto table = std::make_unique<classed_romaji>();
    for (int c = 0; c < TAIL_CLASSES; ++c) {
        for (const char* prefix : prefixes) {
            const std::string before = std::string(prefix) + TAIL_ENDINGS[c];
            set_letters(rules.get(), before);
            if (rules->tail != c * KANA_CODES || !can_be_pending(before)) continue;
            for (int k = 0; k < KANA_CODES; ++k) {
                set_letters(rules.get(), before);
                set_letters(table.get(), before);
                apply_kana_rules(&rules->p, kana_code_of_index(k));
                apply_kana(table.get(), kana_code_of_index(k));
                ASSERT_EQ(letters_of(*table), letters_of(*rules)) << before << " + kana " << k;
                ASSERT_EQ(table->tail, classify_tail(rules->p.romaji_buffer, rules->p.romaji_len) * KANA_CODES)
                    << before << " + kana " << k;
            }
        }
    }
}

TEST(KanaActions, MatchTheRulesAlongRandomRuns) {
    auto rules = std::make_unique<classed_romaji>();
    auto table = std::make_unique<classed_romaji>();
    test_random random{7};
    for (int run = 0; run < 4000; ++run) {
        set_letters(rules.get(), "");
        set_letters(table.get(), "");
        for (int i = 0; i < 200; ++i) {
            // Favour the kana that rewrite: small tsu, vowels and small kana.
            const unsigned r = random_below(&random, 160);
            int k = r < 86 ? static_cast<int>(r) : (r < 100 ? 34 : static_cast<int>(r % 11) * 2 % 10);
            apply_kana_rules(&rules->p, kana_code_of_index(k));
            apply_kana(table.get(), kana_code_of_index(k));
        }
        ASSERT_EQ(letters_of(*table), letters_of(*rules)) << "run " << run;
    }
}

}  // namespace
}  // namespace morvek
