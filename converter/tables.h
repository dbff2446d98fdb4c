// The tables derived from the rules at compile time, which the pass reads:
// for each letter form, the action of every code in every state of the open
// run (one look-up a code), the row after each code where it does not depend
// on the row before, and the columns of the codes. The big tables are built
// once, in tables.cpp, which also proves them; here are what they are made
// of and their declarations.
#pragma once

#include <cstdint>

#include "converter/codes.h"
#include "converter/letters.h"

namespace morvek {

// Every condition of the rules is a test of one of these endings of the
// pending letters, and no rule rewrites letters before the ending, so the
// class of the ending decides what any kana does to the letters.
enum tail_class : std::uint8_t {
    TAIL_EMPTY,
    TAIL_A,
    TAIL_I,
    TAIL_U,
    TAIL_E,
    TAIL_O,
    TAIL_N,  // and any other letter that is no vowel
    TAIL_XTSU,
    TAIL_SHI,
    TAIL_CHI,
    TAIL_FU,
    TAIL_VU,
    TAIL_DO,
    TAIL_TO,
    TAIL_JI,
    TAIL_KI,
    TAIL_NI,
    TAIL_HI,
    TAIL_MI,
    TAIL_RI,
    TAIL_GI,
    TAIL_BI,
    TAIL_PI,
    // The run's letters are XTSU and no more (a run that starts with っ):
    // the consonant that doubles it rewrites the run's first letter.
    TAIL_ONLY_XTSU,
    TAIL_CLASSES,
};

// The letters that make each class, longest first where one ends another
// (SHI before HI).
inline constexpr const char* TAIL_ENDINGS[TAIL_CLASSES] = {
    "",   "A",  "I",  "U",  "E",  "O",  "N",  "XTSU", "SHI", "CHI", "FU", "VU",
    "DO", "TO", "JI", "KI", "NI", "HI", "MI", "RI",   "GI",  "BI",  "PI", "XTSU",
};

// The fewest letters a run of each class has, and letters it may be: its
// ending, and for TAIL_XTSU a letter before it (XTSU alone is TAIL_ONLY_XTSU).
inline constexpr const char* TAIL_SAMPLES[TAIL_CLASSES] = {
    "",   "A",  "I",  "U",  "E",  "O",  "N",  "AXTSU", "SHI", "CHI", "FU", "VU",
    "DO", "TO", "JI", "KI", "NI", "HI", "MI", "RI",    "GI",  "BI",  "PI", "XTSU",
};

constexpr int ending_length(const char* e) {
    int n = 0;
    while (e[n] != '\0') ++n;
    return n;
}

constexpr tail_class classify_tail(const unsigned char* letters, int len) {
    if (len == 0) return TAIL_EMPTY;
    if (len == 4 && letters[0] == 'X' && letters[1] == 'T' && letters[2] == 'S' && letters[3] == 'U')
        return TAIL_ONLY_XTSU;
    for (int c = TAIL_XTSU; c < TAIL_ONLY_XTSU; ++c) {
        const char* e = TAIL_ENDINGS[c];
        const int n = ending_length(e);
        if (n > len) continue;
        bool match = true;
        for (int i = 0; i < n; ++i) match = match && letters[len - n + i] == static_cast<unsigned char>(e[i]);
        if (match) return static_cast<tail_class>(c);
    }
    for (int c = TAIL_A; c <= TAIL_O; ++c)
        if (letters[len - 1] == static_cast<unsigned char>(TAIL_ENDINGS[c][0])) return static_cast<tail_class>(c);
    return TAIL_N;
}

// What the rules make of each class's letters for each kana: remove the last
// `remove` letters, append the first `add` of `letters`, and the class
// afterwards (as class times KANA_CODES).
struct kana_action {
    std::uint8_t remove;
    std::uint8_t add;
    std::uint16_t next;
    char letters[4];
};

struct kana_action_table {
    kana_action at[TAIL_CLASSES * KANA_CODES];
};

// The rows of the pass's tables: row 0 when no run is open, and one for each
// script and class a run's letters can have. A run's letters are never empty
// (tables.cpp proves it), so its classes are those after TAIL_EMPTY. A row is
// named by its offset, row times CODE_COLUMNS.
inline constexpr int RUN_CLASSES = TAIL_CLASSES - 1;
inline constexpr int RUN_ROWS = 1 + 2 * RUN_CLASSES;

constexpr unsigned row_of(unsigned script, unsigned tail) {
    return script == 0 ? 0 : (1 + (script - 1) * RUN_CLASSES + (tail - 1)) * CODE_COLUMNS;
}
constexpr unsigned script_of_row(unsigned row) { return row == 0 ? 0 : row < row_of(2, 1) ? 1 : 2; }
constexpr unsigned tail_of_row(unsigned row) { return row == 0 ? 0 : (row / CODE_COLUMNS - 1) % RUN_CLASSES + 1; }

// The actions as one letter form writes them, for each row and column: the
// counts in bytes, `next` as the offset of the row afterwards, and all four
// letters (a step writes them at once). In a table whose first letters are
// FIRST_MARKED, `add` has FIRST_LETTER too where the first of the letters is
// a run's first letter: where a run starts, and where a consonant doubles a
// run's lone XTSU; FIRST_CAPITALISED tables hold that letter in upper case.
template <int LetterBytes>
struct styled_action {
    std::uint8_t remove;
    std::uint8_t add;
    std::uint16_t next;
    unsigned char letters[4 * LetterBytes];
};

inline constexpr std::uint8_t FIRST_LETTER = 0x80;

template <int LetterBytes>
struct styled_actions {
    styled_action<LetterBytes> at[RUN_ROWS * CODE_COLUMNS];
};

// The row after each code where it is the same whatever the row before,
// ROW_DEPENDS where it is not (after the vowels that may lengthen the vowel
// before them, the long-vowel mark, and っ where a lone XTSU has a row of
// its own).
inline constexpr std::uint16_t ROW_DEPENDS = 0xFFFF;

struct rows_after {
    std::uint16_t after[CODE_COLUMNS];
};

// The columns as tables, for the pass code by code.
struct column_tables {
    unsigned char sjis[3][256];  // first byte 0x81 to 0x83, by second byte
    unsigned char utf8[3][64];   // second byte 0x81 to 0x83, by third byte less 0x80
};

extern const kana_action_table KANA_ACTIONS;
extern const styled_actions<1> NARROW_ACTIONS[3];     // FORM_UPPER, FORM_LOWER, FORM_CAPITAL
extern const styled_actions<2> SJIS_WIDE_ACTIONS[2];  // FORM_SJIS_WIDE_UPPER, _LOWER
extern const styled_actions<3> UTF8_WIDE_ACTIONS[2];  // FORM_UTF8_WIDE_UPPER, _LOWER
extern const rows_after ROWS_AFTER[FORM_UTF8_WIDE_LOWER + 1];
extern const column_tables COLUMNS;

template <form_index Form>
[[gnu::always_inline]] inline const styled_actions<LETTER_BYTES<Form>>& actions_of() {
    if constexpr (LETTER_BYTES<Form> == 1)
        return NARROW_ACTIONS[Form - FORM_UPPER];
    else if constexpr (LETTER_BYTES<Form> == 2)
        return SJIS_WIDE_ACTIONS[Form - FORM_SJIS_WIDE_UPPER];
    else
        return UTF8_WIDE_ACTIONS[Form - FORM_UTF8_WIDE_UPPER];
}
static_assert(FORM_CAPITAL - FORM_UPPER == 2 && FORM_SJIS_WIDE_LOWER - FORM_SJIS_WIDE_UPPER == 1 &&
              FORM_UTF8_WIDE_LOWER - FORM_UTF8_WIDE_UPPER == 1);

}  // namespace morvek
