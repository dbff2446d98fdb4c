// The kana rules, one kana code at a time, as operations on the pending
// romaji under conditions on its last letters. They write nothing.
#pragma once

#include "converter/romaji.h"
#include "converter/small_kana.h"
#include "converter/syllables.h"

namespace morvek {

inline constexpr char SOKUON_PLACEHOLDER[4] = {'X', 'T', 'S', 'U'};

// No other romaji has X followed by T, so these two letters mark a trailing
// placeholder.
constexpr bool romaji_ends_in_placeholder(const pending_romaji* p) {
    return romaji_from_end(p, 4) == 'X' && romaji_from_end(p, 3) == 'T';
}

constexpr void apply_kana_rules(pending_romaji* p, unsigned kana_code) {
    const syllable& s = SYLLABLES[syllable_index(kana_code)];
    switch (s.kind) {
    case KIND_CONSONANT:
        if (romaji_ends_in_placeholder(p)) {
            // The doubled syllable: KA gives KKA, SHI gives SSHI.
            const char doubled[4] = {s.letters[0], s.letters[0], s.letters[1], s.letters[2]};
            replace_romaji_tail(p, 4, doubled, s.len + 1);
        } else {
            append_romaji(p, s.letters, s.len);
        }
        return;
    case KIND_VOWEL: {
        unsigned last = romaji_from_end(p, 1);
        if (last != 0 && (last == static_cast<unsigned char>(s.letters[0]) ||
                          last == static_cast<unsigned char>(s.other)))
            return;
        append_letter(p, static_cast<unsigned char>(s.letters[0]));
        return;
    }
    case KIND_SMALL_TSU:
        append_romaji(p, SOKUON_PLACEHOLDER, 4);
        return;
    case KIND_FIXED:
        append_romaji(p, s.letters, s.len);
        return;
    case KIND_SMALL:
        apply_small_kana(p, s);
        return;
    }
}

}  // namespace morvek
