// apply_kana: one kana code applied to the pending romaji with one table
// look-up. The table is derived at compile time from the rules themselves
// (apply_kana_rules), run on each class of ending the rules can tell apart.
// The pass uses it in the form each letter style writes (STYLED_ACTIONS).
#pragma once

#include <cstring>

#include "converter/kana_rules.h"
#include "converter/romaji.h"
#include "converter/syllables.h"

// Every condition of the rules is a test of one of these endings, and no
// rule rewrites letters before the ending, so the class of the pending
// ending decides what any kana does to it.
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
    TAIL_CLASSES,
};

// The letters that make each class, longest first where one ends another
// (SHI before HI).
inline constexpr const char* TAIL_ENDINGS[TAIL_CLASSES] = {
    "",   "A",  "I",  "U",  "E",  "O",  "N",  "XTSU", "SHI", "CHI", "FU", "VU",
    "DO", "TO", "JI", "KI", "NI", "HI", "MI", "RI",   "GI",  "BI",  "PI",
};

constexpr int ending_length(const char* e) {
    int n = 0;
    while (e[n] != '\0') ++n;
    return n;
}

constexpr tail_class classify_tail(const unsigned char* letters, int len) {
    if (len == 0) return TAIL_EMPTY;
    for (int c = TAIL_XTSU; c < TAIL_CLASSES; ++c) {
        const char* e = TAIL_ENDINGS[c];
        int n = ending_length(e);
        if (n > len) continue;
        bool match = true;
        for (int i = 0; i < n; ++i) match = match && letters[len - n + i] == static_cast<unsigned char>(e[i]);
        if (match) return static_cast<tail_class>(c);
    }
    for (int c = TAIL_A; c <= TAIL_O; ++c)
        if (letters[len - 1] == static_cast<unsigned char>(TAIL_ENDINGS[c][0])) return static_cast<tail_class>(c);
    return TAIL_N;
}

// Remove the last `remove` letters, append the first `add` of `letters`.
struct kana_action {
    std::uint8_t remove;
    std::uint8_t add;
    // The row of the tail class afterwards (class times KANA_CODES), so that
    // the next look-up needs no multiplication.
    std::uint16_t next;
    char letters[4];
};
static_assert(sizeof(kana_action) == 8);

struct kana_action_table {
    kana_action at[TAIL_CLASSES * KANA_CODES];
    bool within_four;  // no action removes or adds more than four letters
};

constexpr unsigned kana_code_of_index(int index) {
    return index < 83 ? FIRST_HIRAGANA + index : FIRST_KATAKANA_ONLY + (index - 83);
}

// What the rules make of the ending of each class: the letters that they
// keep, remove and add, and the class of the result. The tests check each
// action against the rules after every ending that belongs to the class.
constexpr kana_action_table build_kana_actions() {
    kana_action_table t{};
    t.within_four = true;
    for (int c = 0; c < TAIL_CLASSES; ++c) {
        const char* ending = TAIL_ENDINGS[c];
        const int n = ending_length(ending);
        for (int k = 0; k < KANA_CODES; ++k) {
            pending_romaji p;  // only the letters in use are ever read
            p.romaji_len = static_cast<std::int16_t>(n);
            for (int i = 0; i < n; ++i) p.romaji_buffer[i] = static_cast<unsigned char>(ending[i]);
            apply_kana_rules(&p, kana_code_of_index(k));
            int keep = 0;
            while (keep < n && keep < p.romaji_len && p.romaji_buffer[keep] == static_cast<unsigned char>(ending[keep]))
                ++keep;
            kana_action& a = t.at[c * KANA_CODES + k];
            a.remove = static_cast<std::uint8_t>(n - keep);
            a.add = static_cast<std::uint8_t>(p.romaji_len - keep);
            if (a.remove > 4 || a.add > 4) {
                t.within_four = false;
                continue;
            }
            for (int i = 0; i < a.add; ++i) a.letters[i] = static_cast<char>(p.romaji_buffer[keep + i]);
            a.next = static_cast<std::uint16_t>(classify_tail(p.romaji_buffer, p.romaji_len) * KANA_CODES);
        }
    }
    return t;
}

inline constexpr kana_action_table KANA_ACTIONS = build_kana_actions();
static_assert(KANA_ACTIONS.within_four);

// No kana leaves the pending romaji empty, after any ending: a run's letters
// always start with the letters of its first kana, where the run began, and
// an open run never has the class TAIL_EMPTY.
constexpr bool keeps_a_letter() {
    for (int k = 0; k < TAIL_CLASSES * KANA_CODES; ++k)
        if (KANA_ACTIONS.at[k].next == TAIL_EMPTY) return false;
    return true;
}
static_assert(keeps_a_letter());

// Applies the kana code to the pending romaji, as the table says.
inline void apply_kana(pending_romaji* p, unsigned kana_code) {
    const kana_action& a = KANA_ACTIONS.at[p->tail + syllable_index(kana_code)];
    unsigned char* w = p->romaji_buffer + p->romaji_len - a.remove;
    std::memcpy(w, a.letters, 4);
    p->romaji_len = static_cast<std::int16_t>(w + a.add - p->romaji_buffer);
    p->tail = a.next;
}

// The pass's table has a row for each state of the open run: row 0 when no
// run is open, and one for each script and class of ending the run's letters
// can have. Its columns are the hiragana codes, two more codes, and the
// katakana codes (a kana of the other script than the run's starts a new
// run). The two are the long-vowel mark, which leaves the run as it is, and
// LF, which writes CR LF and ends the run; between the scripts, they are
// next to the columns that a run of either script uses. Whether a run goes
// on is then the table's to say.
inline constexpr int HIRAGANA_CODES = LAST_HIRAGANA - FIRST_HIRAGANA + 1;
inline constexpr int LONG_VOWEL_COLUMN = HIRAGANA_CODES;
inline constexpr int LF_COLUMN = HIRAGANA_CODES + 1;
inline constexpr int KATAKANA_COLUMNS = HIRAGANA_CODES + 2;
// The katakana take the second bytes 0x40 to 0x96, each its own column, so
// that a column is the second byte less one base: 0x7F among them is no
// kana, but folds like ミ, and has a column with ミ's actions.
inline constexpr int KATAKANA_SECONDS = 0x96 - 0x40 + 1;
inline constexpr int CODE_COLUMNS = KATAKANA_COLUMNS + KATAKANA_SECONDS;

// The hiragana code of the katakana 0x83 t, or ヴ, ヵ and ヶ as themselves;
// 0 where 0x83 t is no kana. The katakana row skips the second byte 0x7F,
// hence two offsets; 0x837F itself folds like ミ.
constexpr unsigned fold_katakana(unsigned t) {
    if (t >= 0x40 && t <= 0x7E) return 0x8200 + t + 0x5F;
    if (t >= 0x7F && t <= 0x93) return 0x8200 + t + 0x5E;
    if (t >= 0x94 && t <= 0x96) return 0x8300 + t;
    return 0;
}
// A run's letters are never empty (keeps_a_letter), so its classes are those
// after TAIL_EMPTY.
inline constexpr int RUN_CLASSES = TAIL_CLASSES - 1;
inline constexpr int RUN_ROWS = 1 + 2 * RUN_CLASSES;

// The offset of the row of a run in `script` (0: none) whose letters end in
// `tail`, and the script of a row.
constexpr unsigned row_of(unsigned script, unsigned tail) {
    return script == 0 ? 0 : (1 + (script - 1) * RUN_CLASSES + (tail - 1)) * CODE_COLUMNS;
}
constexpr unsigned script_of_row(unsigned row) {
    return row == 0 ? 0 : row < row_of(2, 1) ? 1 : 2;
}

// The actions as one letter style writes them: the letters styled as after a
// run's first letter, the counts in bytes (two per full-width letter), and
// `next` as the offset of the row afterwards.
template <int LetterBytes>
struct styled_action {
    std::uint8_t remove;
    std::uint8_t add;
    std::uint16_t next;
    unsigned char letters[4 * LetterBytes];
};

template <letter_style Style>
inline constexpr int LETTER_BYTES = STYLE_FORMS[Style].wide ? 2 : 1;

// A capitalised style writes every letter but a run's first as its
// lower-case twin does, and raises the first one apart: the two share
// their table.
template <letter_style Style>
inline constexpr letter_style TABLE_STYLE = Style == STYLE_CAPITAL        ? STYLE_LOWER
                                            : Style == STYLE_WIDE_CAPITAL ? STYLE_WIDE_LOWER
                                                                          : Style;
static_assert(STYLE_FORMS[STYLE_CAPITAL].rest_add == STYLE_FORMS[STYLE_LOWER].rest_add);
static_assert(STYLE_FORMS[STYLE_WIDE_CAPITAL].rest_add == STYLE_FORMS[STYLE_WIDE_LOWER].rest_add);

template <letter_style Style>
using styled_action_table = styled_action<LETTER_BYTES<Style>>[RUN_ROWS * CODE_COLUMNS];

template <letter_style Style>
struct styled_actions {
    styled_action_table<Style> at;
};

template <letter_style Style>
constexpr styled_actions<Style> build_styled_actions() {
    constexpr style_form f = STYLE_FORMS[Style];
    constexpr int n = LETTER_BYTES<Style>;
    styled_actions<Style> t{};
    for (unsigned row = 0; row < RUN_ROWS * CODE_COLUMNS; row += CODE_COLUMNS) {
        const unsigned run_script = script_of_row(row);
        const unsigned tail = run_script == 0 ? 0 : (row / CODE_COLUMNS - 1) % RUN_CLASSES + 1;
        for (unsigned script = 1; script <= 2; ++script)
            for (int i = 0; i < (script == 1 ? HIRAGANA_CODES : KATAKANA_SECONDS); ++i) {
                // A kana of another script than the run's starts one anew.
                const bool starts = script != run_script;
                const int k = script == 1 ? i : syllable_index(fold_katakana(0x40 + i));
                const kana_action& a = KANA_ACTIONS.at[(starts ? 0 : tail) * KANA_CODES + k];
                const unsigned column = (script == 2 ? KATAKANA_COLUMNS : 0) + i;
                auto& s = t.at[row + column];
                s.remove = static_cast<std::uint8_t>(a.remove * n);
                s.add = static_cast<std::uint8_t>(a.add * n);
                s.next = static_cast<std::uint16_t>(row_of(script, a.next / KANA_CODES));
                for (int j = 0; j < 4; ++j) {
                    const auto x = static_cast<unsigned char>(a.letters[j] + f.rest_add);
                    if (n == 2) {
                        s.letters[2 * j] = 0x82;
                        s.letters[2 * j + 1] = x;
                    } else {
                        s.letters[j] = x;
                    }
                }
            }
        t.at[row + LONG_VOWEL_COLUMN].next = static_cast<std::uint16_t>(row);
        auto& lf = t.at[row + LF_COLUMN];
        lf.add = 2;
        lf.letters[0] = 0x0D;
        lf.letters[1] = 0x0A;
    }
    return t;
}

template <letter_style Style>
inline constexpr styled_actions<Style> FORM_ACTIONS = build_styled_actions<Style>();
template <letter_style Style>
inline constexpr const styled_actions<TABLE_STYLE<Style>>& STYLED_ACTIONS = FORM_ACTIONS<TABLE_STYLE<Style>>;

// Whether each action starts a new run, whose first letter the capitalised
// styles raise: a kana of either script after other bytes, and one of the
// other script than the run's. The same in every style.
struct run_starts {
    bool at[RUN_ROWS * CODE_COLUMNS];
};

constexpr run_starts build_run_starts() {
    run_starts t{};
    for (unsigned row = 0; row < RUN_ROWS * CODE_COLUMNS; row += CODE_COLUMNS) {
        for (int i = 0; i < HIRAGANA_CODES; ++i) t.at[row + i] = script_of_row(row) != 1;
        for (int i = 0; i < KATAKANA_SECONDS; ++i) t.at[row + KATAKANA_COLUMNS + i] = script_of_row(row) != 2;
    }
    return t;
}

inline constexpr run_starts RUN_STARTS = build_run_starts();

static_assert(script_of_row(row_of(1, TAIL_PI)) == 1 && script_of_row(row_of(2, TAIL_A)) == 2);
static_assert(row_of(2, TAIL_PI) == (RUN_ROWS - 1) * CODE_COLUMNS);
