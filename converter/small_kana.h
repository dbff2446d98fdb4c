// Small kana: a join with the ending before them, or their X form.
#pragma once

#include "converter/romaji.h"
#include "converter/syllables.h"

namespace morvek {

// A join rewrites the ending's last letter into the small kana's vowel, or
// into Y and that vowel: KI and ゃ give KYA, SHI and ゃ give SHA.
struct small_join {
    char ending[3];
    std::uint8_t len;
    bool add_y;
};

inline constexpr small_join SMALL_JOINS[] = {
    // small a, i, o: FA, FI, FO, VA, VI, VO
    {{'F', 'U'}, 2, false},
    {{'V', 'U'}, 2, false},
    // small u: DU, TU
    {{'D', 'O'}, 2, false},
    {{'T', 'O'}, 2, false},
    // small e: FE, SHE, JE, CHE, VE
    {{'F', 'U'}, 2, false},
    {{'S', 'H', 'I'}, 3, false},
    {{'J', 'I'}, 2, false},
    {{'C', 'H', 'I'}, 3, false},
    {{'V', 'U'}, 2, false},
    // small ya, yu, yo, in the order they are tested: SHI and CHI before HI
    {{'K', 'I'}, 2, true},
    {{'S', 'H', 'I'}, 3, false},
    {{'C', 'H', 'I'}, 3, false},
    {{'N', 'I'}, 2, true},
    {{'H', 'I'}, 2, true},
    {{'M', 'I'}, 2, true},
    {{'R', 'I'}, 2, true},
    {{'G', 'I'}, 2, true},
    {{'J', 'I'}, 2, false},
    {{'B', 'I'}, 2, true},
    {{'P', 'I'}, 2, true},
};

struct join_span {
    std::uint8_t first;
    std::uint8_t count;
};

// Indexed by small_group.
inline constexpr join_span SMALL_GROUPS[] = {
    {0, 0}, {0, 2}, {0, 2}, {2, 2}, {4, 5}, {0, 2}, {9, 11},
};
static_assert(sizeof SMALL_GROUPS / sizeof SMALL_GROUPS[0] == SMALL_Y + 1);
static_assert(SMALL_GROUPS[SMALL_Y].first + SMALL_GROUPS[SMALL_Y].count ==
              sizeof SMALL_JOINS / sizeof SMALL_JOINS[0]);

constexpr bool romaji_ends_in(const pending_romaji* p, const small_join& j) {
    for (int k = 1; k <= j.len; ++k)
        if (romaji_from_end(p, k) != static_cast<unsigned char>(j.ending[j.len - k])) return false;
    return true;
}

constexpr void apply_small_kana(pending_romaji* p, const syllable& s) {
    if (!romaji_empty(p)) {
        const join_span span = SMALL_GROUPS[s.group];
        for (int i = span.first; i < span.first + span.count; ++i) {
            const small_join& j = SMALL_JOINS[i];
            if (romaji_ends_in(p, j)) {
                const char joined[5] = {'Y', s.other};
                if (j.add_y)
                    replace_romaji_tail(p, 1, joined, 2);
                else
                    replace_romaji_tail(p, 1, joined + 1, 1);
                return;
            }
        }
    }
    append_romaji(p, s.letters, s.len);
}

}  // namespace morvek
