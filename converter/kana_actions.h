// apply_kana: one kana code applied to the pending romaji with one table
// look-up. The table is derived at compile time from the rules themselves
// (apply_kana_rules), run on each class of ending the rules can tell apart.
// The pass uses it in the form each letter style writes (FORM_ACTIONS).
#pragma once

#include <cstring>

#include "converter/kana_rules.h"
#include "converter/romaji.h"
#include "converter/syllables.h"
#include "converter/transform.h"

namespace morvek {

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
    // The run's letters are XTSU and no more (a run that starts with っ):
    // the consonant that doubles rewrites the run's first letter.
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
// ending, and for TAIL_XTSU one letter before (XTSU alone is
// TAIL_ONLY_XTSU).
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
        const char* ending = TAIL_SAMPLES[c];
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

// Only a consonant after a run's lone XTSU rewrites the run's first letter
// (っか is KKA): every other action keeps fewer letters of the run than it
// may have, which the capitalised styles rely on.
constexpr bool first_letter_rewritten_only_after_only_xtsu() {
    for (int c = 1; c < TAIL_CLASSES; ++c)
        for (int k = 0; k < KANA_CODES; ++k) {
            const int remove = KANA_ACTIONS.at[c * KANA_CODES + k].remove;
            const int fewest = ending_length(TAIL_SAMPLES[c]);
            if (c == TAIL_ONLY_XTSU ? remove > fewest : remove >= fewest) return false;
        }
    return true;
}
static_assert(first_letter_rewritten_only_after_only_xtsu());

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
// can have. Its columns are the same in both encodings: ぁ to ん by code point
// from U+3041, ァ to ヶ by their Shift-JIS second byte from 0x40 (so that
// 0x837F, no kana, has a column of its own, with ミ's actions, and the
// katakana from ム on stand one column right of their code point), and the
// long-vowel mark ー last. A kana of the other script than the run's starts a
// new run, and the mark leaves the run as it is. LF, which the DOS text
// conversion writes as CR LF and which ends any run, takes a column that no
// kana has. Whether a run goes on is then the table's to say.
inline constexpr unsigned FIRST_KANA_POINT = 0x3041;  // ぁ
inline constexpr int HIRAGANA_CODES = LAST_HIRAGANA - FIRST_HIRAGANA + 1;
inline constexpr int KATAKANA_COLUMNS = 0x30A1 - FIRST_KANA_POINT;   // ァ
inline constexpr int KATAKANA_SECONDS = 0x96 - 0x40 + 1;             // ァ to ヶ, and 0x7F
inline constexpr int LONG_VOWEL_COLUMN = 0x30FC - FIRST_KANA_POINT;  // ー
inline constexpr int LF_COLUMN = HIRAGANA_CODES;                     // U+3094, no kana
inline constexpr int CODE_COLUMNS = LONG_VOWEL_COLUMN + 1;
// ム, the first katakana after the second byte 0x7F, and its column.
inline constexpr unsigned KATAKANA_MU_POINT = 0x30E0;
inline constexpr int KATAKANA_MU_COLUMN = KATAKANA_COLUMNS + 0x80 - 0x40;
inline constexpr unsigned NO_COLUMN = 0xFF;
static_assert(CODE_COLUMNS <= static_cast<int>(NO_COLUMN));
static_assert(LF_COLUMN < KATAKANA_COLUMNS && KATAKANA_COLUMNS + KATAKANA_SECONDS <= LONG_VOWEL_COLUMN);
static_assert(KATAKANA_MU_COLUMN == static_cast<int>(KATAKANA_MU_POINT - FIRST_KANA_POINT) + 1);

// The hiragana code of the katakana 0x83 t, or ヴ, ヵ and ヶ as themselves;
// 0 where 0x83 t is no kana. The katakana row skips the second byte 0x7F,
// hence two offsets; 0x837F itself folds like ミ.
constexpr unsigned fold_katakana(unsigned t) {
    if (t >= 0x40 && t <= 0x7E) return 0x8200 + t + 0x5F;
    if (t >= 0x7F && t <= 0x93) return 0x8200 + t + 0x5E;
    if (t >= 0x94 && t <= 0x96) return 0x8300 + t;
    return 0;
}

// The columns of the codes the pass looks at, NO_COLUMN for every other code.
// UTF-8: the code point's last eight bits are the second byte's last two and
// the third byte's last six.
constexpr unsigned sjis_column(unsigned first, unsigned second) {
    if (first == 0x82 && second - 0x9F <= 0xF1 - 0x9F) return second - 0x9F;
    if (first == 0x83 && second - 0x40 <= 0x96 - 0x40) return KATAKANA_COLUMNS + second - 0x40;
    if (first == 0x81 && second == 0x5B) return LONG_VOWEL_COLUMN;
    return NO_COLUMN;
}

constexpr unsigned utf8_column(unsigned second, unsigned third) {
    if (second < 0x81 || second > 0x83 || third < 0x80 || third > 0xBF) return NO_COLUMN;
    const unsigned point = 0x3000 + ((second & 3) << 6 | (third & 0x3F));
    if (point >= FIRST_KANA_POINT && point <= 0x3093) return point - FIRST_KANA_POINT;
    if (point >= 0x30A1 && point <= 0x30F6) return point - FIRST_KANA_POINT + (point >= KATAKANA_MU_POINT ? 1 : 0);
    if (point == 0x30FC) return LONG_VOWEL_COLUMN;
    return NO_COLUMN;
}

// The kana code (Shift-JIS, katakana folded) of each kana column, and its
// script (1 hiragana, 2 katakana); 0 for the mark, LF and the columns no code
// has.
struct column_kana {
    unsigned code;
    unsigned script;
};

constexpr column_kana kana_of_column(unsigned column) {
    if (column < static_cast<unsigned>(HIRAGANA_CODES)) return {FIRST_HIRAGANA + column, 1};
    if (column >= static_cast<unsigned>(KATAKANA_COLUMNS) &&
        column < static_cast<unsigned>(KATAKANA_COLUMNS + KATAKANA_SECONDS))
        return {fold_katakana(0x40 + column - KATAKANA_COLUMNS), 2};
    return {0, 0};
}

// Every code either encoding's pass can meet lands in the column of its kana,
// and both encodings' codes of one kana in the same column.
constexpr bool columns_hold_their_kana() {
    for (unsigned second = 0; second < 256; ++second) {
        const unsigned h = sjis_column(0x82, second), k = sjis_column(0x83, second);
        if ((h != NO_COLUMN) != (second >= 0x9F && second <= 0xF1)) return false;
        if (h != NO_COLUMN && kana_of_column(h).code != 0x8200 + second) return false;
        if ((k != NO_COLUMN) != (fold_katakana(second) != 0)) return false;
        if (k != NO_COLUMN && kana_of_column(k).code != fold_katakana(second)) return false;
    }
    // Unicode puts the kana in the order of JIS X 0208, as Shift-JIS does.
    for (unsigned point = 0x3041; point <= 0x3093; ++point)
        if (utf8_column(0x80 | (point >> 6 & 3), 0x80 | (point & 0x3F)) != sjis_column(0x82, 0x9F + point - 0x3041))
            return false;
    for (unsigned point = 0x30A1; point <= 0x30F6; ++point) {
        const unsigned t = 0x40 + point - 0x30A1 + (point >= KATAKANA_MU_POINT ? 1 : 0);
        if (utf8_column(0x80 | (point >> 6 & 3), 0x80 | (point & 0x3F)) != sjis_column(0x83, t)) return false;
    }
    return sjis_column(0x81, 0x5B) == utf8_column(0x83, 0xBC) && utf8_column(0x82, 0x94) == NO_COLUMN &&
           utf8_column(0x82, 0xA0) == NO_COLUMN && utf8_column(0x83, 0xB7) == NO_COLUMN &&
           utf8_column(0x81, 0x80) == NO_COLUMN;
}
static_assert(columns_hold_their_kana());

// The same columns as tables, which the pass code by code reads: the
// functions of these headers run only at compile time, so that no copy of
// one compiled for an implementation's instruction set can stand in for
// another's at link time.
struct column_tables {
    unsigned char sjis[3][256];  // first byte 0x81 to 0x83, by second byte
    unsigned char utf8[3][64];   // second byte 0x81 to 0x83, by third byte less 0x80
};

constexpr column_tables build_column_tables() {
    column_tables t{};
    for (unsigned first = 0; first < 3; ++first) {
        for (unsigned second = 0; second < 256; ++second)
            t.sjis[first][second] = static_cast<unsigned char>(sjis_column(0x81 + first, second));
        for (unsigned third = 0; third < 64; ++third)
            t.utf8[first][third] = static_cast<unsigned char>(utf8_column(0x81 + first, 0x80 + third));
    }
    return t;
}

inline constexpr column_tables COLUMNS = build_column_tables();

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

// How one letter is written: the bytes of each upper-case letter x are
// `prefix` and then x + `add`. A capitalised style writes every letter as
// its lower-case twin does, and `raise` added to a run's first letter's
// bytes makes it upper case: held so in the table of FORM_CAPITAL, and in
// the wide forms, whose tables the lower-case styles share, added as the
// letters are written (a table for each would make the library a third
// larger).
struct letter_form {
    int bytes;
    unsigned char prefix[2];
    unsigned char add;
    unsigned char raise[3];
};

enum form_index : std::uint8_t {
    FORM_UPPER,
    FORM_LOWER,
    FORM_CAPITAL,
    FORM_SJIS_WIDE_UPPER,  // 0x82 0x60 is a full-width A
    FORM_SJIS_WIDE_LOWER,  // 0x82 0x81 is a full-width a
    FORM_UTF8_WIDE_UPPER,  // EF BC A1 is U+FF21, a full-width A
    FORM_UTF8_WIDE_LOWER,  // EF BD 81 is U+FF41, a full-width a
};

inline constexpr letter_form LETTER_FORMS[] = {
    {1, {}, 0x00, {}},
    {1, {}, 0x20, {}},
    {1, {}, 0x20, {0xE0}},
    {2, {0x82}, 0x1F, {}},
    {2, {0x82}, 0x40, {0, 0xDF}},
    {3, {0xEF, 0xBC}, 0x60, {}},
    {3, {0xEF, 0xBD}, 0x40, {0, 0xFF, 0x20}},
};

template <letter_style Style>
inline constexpr bool CAPITALISED = STYLE_FORMS[Style].first_add != STYLE_FORMS[Style].rest_add;

template <text_encoding Enc, letter_style Style>
inline constexpr form_index FORM_OF = [] {
    const bool lower = STYLE_FORMS[Style].rest_add != STYLE_FORMS[STYLE_UPPER].rest_add &&
                       STYLE_FORMS[Style].rest_add != STYLE_FORMS[STYLE_WIDE_UPPER].rest_add;
    if (!STYLE_FORMS[Style].wide) return CAPITALISED<Style> ? FORM_CAPITAL : lower ? FORM_LOWER : FORM_UPPER;
    if (Enc == ENCODING_SHIFT_JIS) return lower ? FORM_SJIS_WIDE_LOWER : FORM_SJIS_WIDE_UPPER;
    return lower ? FORM_UTF8_WIDE_LOWER : FORM_UTF8_WIDE_UPPER;
}();

template <form_index Form>
inline constexpr bool CAN_RAISE =
    LETTER_FORMS[Form].raise[0] != 0 || LETTER_FORMS[Form].raise[1] != 0 || LETTER_FORMS[Form].raise[2] != 0;
// The table holds the first letters raised.
template <form_index Form>
inline constexpr bool RAISED_IN_TABLE = Form == FORM_CAPITAL;
// The table marks the actions that write a run's first letter.
template <form_index Form>
inline constexpr bool MARKS_FIRST_LETTERS = CAN_RAISE<Form> && !RAISED_IN_TABLE<Form>;

// The forms agree with the styles of the pending romaji: the capitalised
// styles are their lower-case twins with the first letter raised.
constexpr bool forms_match_styles() {
    for (unsigned x = 'A'; x <= 'Z'; ++x) {
        if (LETTER_FORMS[FORM_LOWER].add + x != STYLE_FORMS[STYLE_LOWER].rest_add + x) return false;
        if (LETTER_FORMS[FORM_CAPITAL].add != LETTER_FORMS[FORM_LOWER].add) return false;
        if (((LETTER_FORMS[FORM_CAPITAL].add + x + LETTER_FORMS[FORM_CAPITAL].raise[0]) & 0xFF) != x) return false;
        if (LETTER_FORMS[FORM_SJIS_WIDE_UPPER].add + x != STYLE_FORMS[STYLE_WIDE_UPPER].rest_add + x) return false;
        if (((LETTER_FORMS[FORM_SJIS_WIDE_LOWER].add + x + LETTER_FORMS[FORM_SJIS_WIDE_LOWER].raise[1]) & 0xFF) !=
            STYLE_FORMS[STYLE_WIDE_UPPER].rest_add + x)
            return false;
        // U+FF41 + i less 0x20 is U+FF21 + i: BD less one is BC.
        if (((LETTER_FORMS[FORM_UTF8_WIDE_LOWER].add + x + LETTER_FORMS[FORM_UTF8_WIDE_LOWER].raise[2]) & 0xFF) !=
            LETTER_FORMS[FORM_UTF8_WIDE_UPPER].add + x)
            return false;
    }
    return FORM_OF<ENCODING_UTF8, STYLE_CAPITAL> == FORM_CAPITAL && FORM_OF<ENCODING_UTF8, STYLE_LOWER> == FORM_LOWER &&
           FORM_OF<ENCODING_SHIFT_JIS, STYLE_UPPER> == FORM_UPPER &&
           FORM_OF<ENCODING_UTF8, STYLE_WIDE_CAPITAL> == FORM_UTF8_WIDE_LOWER &&
           FORM_OF<ENCODING_SHIFT_JIS, STYLE_WIDE_UPPER> == FORM_SJIS_WIDE_UPPER &&
           ((LETTER_FORMS[FORM_UTF8_WIDE_LOWER].prefix[1] + LETTER_FORMS[FORM_UTF8_WIDE_LOWER].raise[1]) & 0xFF) ==
               LETTER_FORMS[FORM_UTF8_WIDE_UPPER].prefix[1];
}
static_assert(forms_match_styles());

// The actions as one letter form writes them: the letters, the counts in
// bytes, and `next` as the offset of the row afterwards. Where the first of
// the letters is a run's first letter (where a run starts, and where a
// consonant doubles a run's lone XTSU), FORM_CAPITAL holds it raised, and
// the wide lower-case forms mark `add` with FIRST_LETTER for the wide
// capitalised styles to raise it.
template <int LetterBytes>
struct styled_action {
    std::uint8_t remove;
    std::uint8_t add;
    std::uint16_t next;
    unsigned char letters[4 * LetterBytes];
};

inline constexpr std::uint8_t FIRST_LETTER = 0x80;

template <form_index Form>
struct styled_actions {
    styled_action<LETTER_FORMS[Form].bytes> at[RUN_ROWS * CODE_COLUMNS];
};

template <form_index Form>
constexpr styled_actions<Form> build_styled_actions() {
    constexpr letter_form f = LETTER_FORMS[Form];
    styled_actions<Form> t{};
    for (unsigned row = 0; row < RUN_ROWS * CODE_COLUMNS; row += CODE_COLUMNS) {
        const unsigned run_script = script_of_row(row);
        const unsigned tail = run_script == 0 ? 0 : (row / CODE_COLUMNS - 1) % RUN_CLASSES + 1;
        for (unsigned column = 0; column < CODE_COLUMNS; ++column) {
            const column_kana k = kana_of_column(column);
            if (k.code == 0) continue;
            // A kana of another script than the run's starts one anew.
            const bool starts = k.script != run_script;
            const kana_action& a = KANA_ACTIONS.at[(starts ? 0 : tail) * KANA_CODES + syllable_index(k.code)];
            auto& s = t.at[row + column];
            s.remove = static_cast<std::uint8_t>(a.remove * f.bytes);
            s.add = static_cast<std::uint8_t>(a.add * f.bytes);
            const bool first = starts || (tail == TAIL_ONLY_XTSU && a.remove == 4);
            if (MARKS_FIRST_LETTERS<Form> && first) s.add |= FIRST_LETTER;
            // A lone XTSU matters only where first letters are raised; in
            // the other forms it is any XTSU, whose row follows from っ alone.
            const unsigned after = a.next / KANA_CODES;
            s.next = static_cast<std::uint16_t>(
                row_of(k.script, !CAN_RAISE<Form> && after == TAIL_ONLY_XTSU ? unsigned{TAIL_XTSU} : after));
            for (int j = 0; j < 4; ++j) {
                for (int b = 0; b + 1 < f.bytes; ++b) s.letters[f.bytes * j + b] = f.prefix[b];
                s.letters[f.bytes * j + f.bytes - 1] = static_cast<unsigned char>(a.letters[j] + f.add);
            }
            if (RAISED_IN_TABLE<Form> && first)
                for (int b = 0; b < f.bytes; ++b) s.letters[b] = static_cast<unsigned char>(s.letters[b] + f.raise[b]);
        }
        t.at[row + LONG_VOWEL_COLUMN].next = static_cast<std::uint16_t>(row);
        auto& lf = t.at[row + LF_COLUMN];
        lf.add = 2;
        lf.letters[0] = 0x0D;
        lf.letters[1] = 0x0A;
    }
    return t;
}

template <form_index Form>
inline constexpr styled_actions<Form> FORM_ACTIONS = build_styled_actions<Form>();

// The row after each code where it is the same whatever the row before,
// ROW_DEPENDS where it is not (after the vowels that may lengthen the vowel
// before them, and the long-vowel mark). Rows are the same in every form.
inline constexpr std::uint16_t ROW_DEPENDS = 0xFFFF;

struct rows_after {
    std::uint16_t after[CODE_COLUMNS];
};

template <form_index Form>
constexpr rows_after build_rows_after() {
    rows_after t{};
    const auto& at = FORM_ACTIONS<Form>.at;
    for (unsigned column = 0; column < CODE_COLUMNS; ++column) {
        const unsigned first = at[column].next;
        bool same = true;
        for (unsigned row = 0; row < RUN_ROWS * CODE_COLUMNS; row += CODE_COLUMNS)
            same = same && at[row + column].next == first;
        t.after[column] = static_cast<std::uint16_t>(same ? first : ROW_DEPENDS);
    }
    return t;
}

template <form_index Form>
inline constexpr rows_after ROWS_AFTER = build_rows_after<Form>();
// か and カ are the same after anything, and so is LF; う and ウ are not
// (おう is O), nor is the mark; っ is, but for the forms that raise first
// letters, where a run's lone XTSU has a row of its own.
static_assert(ROWS_AFTER<FORM_UPPER>.after[sjis_column(0x82, 0xA9)] != ROW_DEPENDS);
static_assert(ROWS_AFTER<FORM_UPPER>.after[sjis_column(0x83, 0x4A)] != ROW_DEPENDS);
static_assert(ROWS_AFTER<FORM_UPPER>.after[LF_COLUMN] == 0);
static_assert(ROWS_AFTER<FORM_UPPER>.after[sjis_column(0x82, 0xA4)] == ROW_DEPENDS);
static_assert(ROWS_AFTER<FORM_UPPER>.after[sjis_column(0x83, 0x45)] == ROW_DEPENDS);
static_assert(ROWS_AFTER<FORM_UPPER>.after[LONG_VOWEL_COLUMN] == ROW_DEPENDS);
static_assert(ROWS_AFTER<FORM_LOWER>.after[sjis_column(0x82, 0xC1)] != ROW_DEPENDS);
static_assert(ROWS_AFTER<FORM_CAPITAL>.after[sjis_column(0x82, 0xC1)] == ROW_DEPENDS);

static_assert(script_of_row(row_of(1, TAIL_PI)) == 1 && script_of_row(row_of(2, TAIL_A)) == 2);
static_assert(row_of(2, TAIL_CLASSES - 1) == (RUN_ROWS - 1) * CODE_COLUMNS);

}  // namespace morvek
