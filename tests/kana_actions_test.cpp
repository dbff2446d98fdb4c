// The per-kana action table is derived from the rules; here it is checked
// against them: after every ending that belongs to a class, and along long
// random kana sequences, one look-up gives exactly what the rules give.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "converter/kana_actions.h"
#include "tests/support.h"

namespace morvek {
namespace {

std::string letters_of(const pending_romaji& p) {
    return std::string(reinterpret_cast<const char*>(p.romaji_buffer), p.romaji_len);
}

void set_letters(pending_romaji* p, const std::string& letters) {
    start_romaji(p);
    for (std::size_t i = 0; i < letters.size(); ++i) p->romaji_buffer[i] = static_cast<unsigned char>(letters[i]);
    p->romaji_len = static_cast<std::int16_t>(letters.size());
    p->tail = static_cast<std::uint16_t>(
        classify_tail(p->romaji_buffer, p->romaji_len) * KANA_CODES);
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
    auto rules = std::make_unique<pending_romaji>();
    auto table = std::make_unique<pending_romaji>();
    for (int c = 0; c < TAIL_CLASSES; ++c) {
        for (const char* prefix : prefixes) {
            const std::string before = std::string(prefix) + TAIL_ENDINGS[c];
            set_letters(rules.get(), before);
            if (rules->tail != c * KANA_CODES || !can_be_pending(before)) continue;
            for (int k = 0; k < KANA_CODES; ++k) {
                set_letters(rules.get(), before);
                set_letters(table.get(), before);
                apply_kana_rules(rules.get(), kana_code_of_index(k));
                apply_kana(table.get(), kana_code_of_index(k));
                ASSERT_EQ(letters_of(*table), letters_of(*rules)) << before << " + kana " << k;
                ASSERT_EQ(table->tail, classify_tail(rules->romaji_buffer, rules->romaji_len) * KANA_CODES)
                    << before << " + kana " << k;
            }
        }
    }
}

TEST(KanaActions, MatchTheRulesAlongRandomRuns) {
    auto rules = std::make_unique<pending_romaji>();
    auto table = std::make_unique<pending_romaji>();
    unsigned seed = 7;
    for (int run = 0; run < 4000; ++run) {
        set_letters(rules.get(), "");
        set_letters(table.get(), "");
        for (int i = 0; i < 200; ++i) {
            seed = seed * 1103515245 + 12345;
            // Favour the kana that rewrite: small tsu, vowels and small kana.
            unsigned r = (seed >> 16) % 160;
            int k = r < 86 ? static_cast<int>(r) : (r < 100 ? 34 : static_cast<int>(r % 11) * 2 % 10);
            apply_kana_rules(rules.get(), kana_code_of_index(k));
            apply_kana(table.get(), kana_code_of_index(k));
        }
        ASSERT_EQ(letters_of(*table), letters_of(*rules)) << "run " << run;
    }
}

}  // namespace
}  // namespace morvek
