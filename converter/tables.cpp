// The derived tables (tables.h), built once here from the rules at compile
// time, and the proofs that the converter's tables and the forms in which its
// implementations classify bytes agree with the rules (codes.h, letters.h,
// syllables.h): all evaluated in this one source.
#include "converter/tables.h"

#include <initializer_list>

#include "converter/kana_rules.h"

namespace morvek {
namespace {

// The syllable table.
constexpr int count_kind(kana_kind k) {
    int n = 0;
    for (const syllable& s : SYLLABLES) n += s.kind == k;
    return n;
}

constexpr bool letters_upper() {
    for (const syllable& s : SYLLABLES) {
        if (s.kind == KIND_SMALL_TSU) continue;
        if (s.len < 1 || s.len > 3) return false;
        for (int i = 0; i < s.len; ++i)
            if (s.letters[i] < 'A' || s.letters[i] > 'Z') return false;
        if (s.kind == KIND_SMALL && s.letters[0] != 'X') return false;
    }
    return true;
}

static_assert(sizeof SYLLABLES / sizeof SYLLABLES[0] == KANA_CODES);
static_assert(syllable_index(LAST_HIRAGANA) == 82 && syllable_index(0x8396) == 85);
static_assert(kana_code_of_index(syllable_index(0x8395)) == 0x8395);
static_assert(count_kind(KIND_SMALL_TSU) == 1 && count_kind(KIND_CONSONANT) == 66 && count_kind(KIND_VOWEL) == 5 &&
              count_kind(KIND_FIXED) == 3 && count_kind(KIND_SMALL) == 11);
static_assert(letters_upper());
static_assert(SYLLABLES[syllable_index(0x82C1)].kind == KIND_SMALL_TSU);
static_assert(SYLLABLES[syllable_index(0x82F1)].letters[0] == 'N');

// The columns: every code either encoding's pass can meet lands in the
// column of its kana, and both encodings' codes of one kana in the same one.
constexpr bool columns_hold_their_kana() {
    for (unsigned second = 0; second < 256; ++second) {
        const unsigned h = sjis_column(0x82, second), k = sjis_column(0x83, second);
        if ((h != NO_COLUMN) != (second >= 0x9F && second <= 0xF1)) return false;
        if (h != NO_COLUMN && kana_of_column(h).code != 0x8200 + second) return false;
        if ((k != NO_COLUMN) != (fold_katakana(second) != 0)) return false;
        if (k != NO_COLUMN && kana_of_column(k).code != fold_katakana(second)) return false;
    }
    // Unicode puts the kana in the order of JIS X 0208, as Shift-JIS does.
    for (unsigned point = FIRST_KANA_POINT; point <= LAST_HIRAGANA_POINT; ++point)
        if (utf8_column(0x80 | (point >> 6 & 3), 0x80 | (point & 0x3F)) !=
            sjis_column(0x82, 0x9F + point - FIRST_KANA_POINT))
            return false;
    for (unsigned point = FIRST_KATAKANA_POINT; point <= LAST_KATAKANA_POINT; ++point) {
        const unsigned t = 0x40 + point - FIRST_KATAKANA_POINT + (point >= KATAKANA_MU_POINT ? 1 : 0);
        if (utf8_column(0x80 | (point >> 6 & 3), 0x80 | (point & 0x3F)) != sjis_column(0x83, t)) return false;
    }
    return sjis_column(0x81, 0x5B) == utf8_column(0x83, 0xBC) && utf8_column(0x82, 0x94) == NO_COLUMN &&
           utf8_column(0x82, 0xA0) == NO_COLUMN && utf8_column(0x83, 0xB7) == NO_COLUMN &&
           utf8_column(0x81, 0x80) == NO_COLUMN;
}
static_assert(columns_hold_their_kana());

// The Shift-JIS steps that compare: each first byte's second bytes are one
// stretch from `low` to `high`, and the column is the second byte less the
// base.
constexpr bool ranges_give_the_columns() {
    for (const second_range& r : {HIRAGANA_SECONDS, KATAKANA_SECONDS_RANGE, MARK_SECONDS}) {
        const unsigned base = r.first == 0x82 ? BASE_HIRAGANA : r.first == 0x83 ? BASE_KATAKANA : BASE_MARK;
        for (unsigned second = 0; second < 256; ++second) {
            const unsigned column = sjis_column(r.first, second);
            if ((column != NO_COLUMN) != (second >= r.low && second <= r.high)) return false;
            if (column != NO_COLUMN && column != ((second - base) & 0xFF)) return false;
        }
    }
    for (unsigned first = 0; first < 256; ++first)
        if (first < 0x81 || first > 0x83)
            for (unsigned second = 0; second < 256; ++second)
                if (sjis_column(first, second) != NO_COLUMN) return false;
    return MARK_SECONDS.first == 0x81;
}
static_assert(ranges_give_the_columns());

// The Shift-JIS steps that look nibbles up: every pair of bytes, the first
// bytes from `Low` on, 32 at a time (clang limits the steps of one constant
// evaluation).
template <unsigned Low>
constexpr bool nibbles_give_the_columns() {
    for (unsigned first = Low; first < Low + 32; ++first)
        for (unsigned second = 0; second < 256; ++second) {
            const unsigned f = nibble_bits(NIBBLES.first_high, NIBBLES.first_low, first);
            const unsigned s = nibble_bits(NIBBLES.second_high, NIBBLES.second_low, second);
            if (((f & LEAD_BITS) != 0) != is_lead(first) || (s & LEAD_BITS) != 0) return false;
            const unsigned column = sjis_column(first, second);
            if (((f & s & KANA_BITS) != 0) != (column != NO_COLUMN)) return false;
            if (column != NO_COLUMN && column != ((second - NIBBLES.base[first & 15]) & 0xFF)) return false;
        }
    return true;
}
static_assert(nibbles_give_the_columns<0x00>() && nibbles_give_the_columns<0x20>() &&
              nibbles_give_the_columns<0x40>() && nibbles_give_the_columns<0x60>() &&
              nibbles_give_the_columns<0x80>() && nibbles_give_the_columns<0xA0>() &&
              nibbles_give_the_columns<0xC0>() && nibbles_give_the_columns<0xE0>());

// The UTF-8 steps: whether a code is a kana, and its column, from any second
// and third byte after E3.
template <unsigned Second>
constexpr bool utf8_arithmetic_gives_the_columns() {
    for (unsigned third = 0; third < 256; ++third) {
        const unsigned column = utf8_column(Second, third);
        if (utf8_kana_by_arithmetic(Second, third) != (column != NO_COLUMN)) return false;
        if (column != NO_COLUMN && column != utf8_column_by_arithmetic(Second, third)) return false;
    }
    return true;
}
static_assert(utf8_arithmetic_gives_the_columns<0x80>() && utf8_arithmetic_gives_the_columns<0x81>() &&
              utf8_arithmetic_gives_the_columns<0x82>() && utf8_arithmetic_gives_the_columns<0x83>() &&
              utf8_arithmetic_gives_the_columns<0x84>());

// The framing of possible lead bytes (codes.h).
static_assert(lead_bytes(0b0111) == 0b0101);  // lead, second, lead
static_assert(lead_bytes(0b1110) == 0b1010);  // after a one-byte code
static_assert(lead_bytes(0b1101'1011) == 0b0100'1001);
static_assert(lead_bytes(~std::uint64_t{0}) == 0x5555555555555555u);

// The letter forms: CAPITALISE_FIRST, added to the bytes of any letter in the
// later letters' case, gives the upper case, byte for byte.
template <form_index Form>
constexpr bool capitalise_first_is_bytewise() {
    constexpr form_rule f = FORMS[Form];
    for (unsigned x = 'A'; x <= 'Z'; ++x) {
        const letter_bytes later = letter_in(f.encoding, f.wide, f.later, x);
        const letter_bytes upper = letter_in(f.encoding, f.wide, UPPER_CASE, x);
        std::uint64_t packed = 0, want = 0;
        for (int i = 0; i < later.count; ++i) {
            packed |= static_cast<std::uint64_t>(later.bytes[i]) << (8 * i);
            want |= static_cast<std::uint64_t>(upper.bytes[i]) << (8 * i);
        }
        if (packed + CAPITALISE_FIRST<Form> != want) return false;
    }
    return true;
}
static_assert(capitalise_first_is_bytewise<FORM_CAPITAL>() && capitalise_first_is_bytewise<FORM_SJIS_WIDE_LOWER>() &&
              capitalise_first_is_bytewise<FORM_UTF8_WIDE_LOWER>());

// Each style reads the form of its encoding, width and case.
template <text_encoding Enc, letter_style Style>
constexpr bool form_fits_style() {
    constexpr form_rule f = FORMS[FORM_OF<Enc, Style>];
    constexpr style_rule s = STYLES[Style];
    return f.wide == s.wide && f.later == s.rest && (!s.wide || f.encoding == Enc) &&
           (CAPITALISED<Style> ? f.first != FIRST_AS_LATER : f.first != FIRST_CAPITALISED);
}
static_assert(form_fits_style<ENCODING_SHIFT_JIS, STYLE_UPPER>() && form_fits_style<ENCODING_SHIFT_JIS, STYLE_LOWER>() &&
              form_fits_style<ENCODING_SHIFT_JIS, STYLE_CAPITAL>() &&
              form_fits_style<ENCODING_SHIFT_JIS, STYLE_WIDE_LOWER>() &&
              form_fits_style<ENCODING_SHIFT_JIS, STYLE_WIDE_UPPER>() &&
              form_fits_style<ENCODING_SHIFT_JIS, STYLE_WIDE_CAPITAL>() && form_fits_style<ENCODING_UTF8, STYLE_UPPER>() &&
              form_fits_style<ENCODING_UTF8, STYLE_CAPITAL>() && form_fits_style<ENCODING_UTF8, STYLE_WIDE_LOWER>() &&
              form_fits_style<ENCODING_UTF8, STYLE_WIDE_CAPITAL>());

// What the rules make of each class's sample letters, kana by kana: the
// letters that they keep, remove and add, and the class of the result.
struct built_kana_actions {
    kana_action_table table;
    bool within_four;  // no action removes or adds more than four letters
};

constexpr built_kana_actions build_kana_actions() {
    built_kana_actions b{};
    b.within_four = true;
    for (int c = 0; c < TAIL_CLASSES; ++c) {
        const char* sample = TAIL_SAMPLES[c];
        const int n = ending_length(sample);
        for (int k = 0; k < KANA_CODES; ++k) {
            pending_romaji p;  // only the letters in use are ever read
            p.romaji_len = static_cast<std::int16_t>(n);
            for (int i = 0; i < n; ++i) p.romaji_buffer[i] = static_cast<unsigned char>(sample[i]);
            apply_kana_rules(&p, kana_code_of_index(k));
            int keep = 0;
            while (keep < n && keep < p.romaji_len && p.romaji_buffer[keep] == static_cast<unsigned char>(sample[keep]))
                ++keep;
            kana_action& a = b.table.at[c * KANA_CODES + k];
            a.remove = static_cast<std::uint8_t>(n - keep);
            a.add = static_cast<std::uint8_t>(p.romaji_len - keep);
            if (a.remove > 4 || a.add > 4) {
                b.within_four = false;
                continue;
            }
            for (int i = 0; i < a.add; ++i) a.letters[i] = static_cast<char>(p.romaji_buffer[keep + i]);
            a.next = static_cast<std::uint16_t>(classify_tail(p.romaji_buffer, p.romaji_len) * KANA_CODES);
        }
    }
    return b;
}

constexpr built_kana_actions BUILT_KANA_ACTIONS = build_kana_actions();
static_assert(BUILT_KANA_ACTIONS.within_four);
constexpr const kana_action_table& ACTIONS = BUILT_KANA_ACTIONS.table;

// No kana leaves the letters empty, after any ending: a run's letters always
// start with those of its first kana, and an open run is never TAIL_EMPTY.
constexpr bool keeps_a_letter() {
    for (int k = 0; k < TAIL_CLASSES * KANA_CODES; ++k)
        if (ACTIONS.at[k].next == TAIL_EMPTY) return false;
    return true;
}
static_assert(keeps_a_letter());

// Only a consonant after a run's lone XTSU rewrites the run's first letter
// (っか is KKA): every other action keeps fewer letters of the run than it
// may have, which the capitalised styles rely on.
constexpr bool first_letter_rewritten_only_after_only_xtsu() {
    for (int c = 1; c < TAIL_CLASSES; ++c)
        for (int k = 0; k < KANA_CODES; ++k) {
            const int remove = ACTIONS.at[c * KANA_CODES + k].remove;
            const int fewest = ending_length(TAIL_SAMPLES[c]);
            if (c == TAIL_ONLY_XTSU ? remove > fewest : remove >= fewest) return false;
        }
    return true;
}
static_assert(first_letter_rewritten_only_after_only_xtsu());

// The actions of each row and column in one form: a kana of the run's script
// goes on with it, one of the other script starts a new run (as after any
// other byte), the long-vowel mark leaves the row as it is, and LF, which
// ends any run, is written CR LF.
template <form_index Form>
constexpr styled_actions<LETTER_BYTES<Form>> build_styled_actions() {
    constexpr form_rule f = FORMS[Form];
    styled_actions<LETTER_BYTES<Form>> t{};
    for (unsigned row = 0; row < RUN_ROWS * CODE_COLUMNS; row += CODE_COLUMNS) {
        const unsigned run_script = script_of_row(row);
        const unsigned tail = tail_of_row(row);
        for (unsigned column = 0; column < CODE_COLUMNS; ++column) {
            const column_kana k = kana_of_column(column);
            if (k.code == 0) continue;
            const bool starts = k.script != run_script;
            const kana_action& a = ACTIONS.at[(starts ? 0 : tail) * KANA_CODES + syllable_index(k.code)];
            auto& s = t.at[row + column];
            s.remove = static_cast<std::uint8_t>(a.remove * LETTER_BYTES<Form>);
            s.add = static_cast<std::uint8_t>(a.add * LETTER_BYTES<Form>);
            // A lone XTSU matters only where first letters are capitalised; in
            // the other forms it is any XTSU, whose row follows from っ alone.
            const unsigned after = a.next / KANA_CODES;
            s.next = static_cast<std::uint16_t>(
                row_of(k.script, f.first == FIRST_AS_LATER && after == TAIL_ONLY_XTSU ? unsigned{TAIL_XTSU} : after));
            const bool first = starts || (tail == TAIL_ONLY_XTSU && a.remove == 4);
            for (int j = 0; j < a.add; ++j) {
                const letter_case c = j == 0 && first && f.first == FIRST_CAPITALISED ? UPPER_CASE : f.later;
                const letter_bytes b = letter_in(f.encoding, f.wide, c, static_cast<unsigned char>(a.letters[j]));
                for (int i = 0; i < b.count; ++i) s.letters[b.count * j + i] = b.bytes[i];
            }
            if (first && f.first == FIRST_MARKED) s.add |= FIRST_LETTER;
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
constexpr rows_after build_rows_after(const styled_actions<LETTER_BYTES<Form>>& actions) {
    rows_after t{};
    for (unsigned column = 0; column < CODE_COLUMNS; ++column) {
        const unsigned first = actions.at[column].next;
        bool same = true;
        for (unsigned row = 0; row < RUN_ROWS * CODE_COLUMNS; row += CODE_COLUMNS)
            same = same && actions.at[row + column].next == first;
        t.after[column] = static_cast<std::uint16_t>(same ? first : ROW_DEPENDS);
    }
    return t;
}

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

static_assert(script_of_row(row_of(1, TAIL_PI)) == 1 && script_of_row(row_of(2, TAIL_A)) == 2);
static_assert(row_of(2, TAIL_CLASSES - 1) == (RUN_ROWS - 1) * CODE_COLUMNS);
static_assert(tail_of_row(row_of(2, TAIL_KI)) == TAIL_KI && tail_of_row(row_of(1, TAIL_ONLY_XTSU)) == TAIL_ONLY_XTSU);

// Built once for all that follows.
constexpr styled_actions<1> NARROW_BUILT[3] = {build_styled_actions<FORM_UPPER>(), build_styled_actions<FORM_LOWER>(),
                                               build_styled_actions<FORM_CAPITAL>()};
constexpr styled_actions<2> SJIS_WIDE_BUILT[2] = {build_styled_actions<FORM_SJIS_WIDE_UPPER>(),
                                                  build_styled_actions<FORM_SJIS_WIDE_LOWER>()};
constexpr styled_actions<3> UTF8_WIDE_BUILT[2] = {build_styled_actions<FORM_UTF8_WIDE_UPPER>(),
                                                  build_styled_actions<FORM_UTF8_WIDE_LOWER>()};

#ifdef MORVEK_TABLES_AT_START
// The WebAssembly module builds its letter tables as it starts: in the file
// they were three quarters of its size (700 KB), and it is downloaded.
template <form_index Form>
[[gnu::noinline]] styled_actions<LETTER_BYTES<Form>> at_start() {
    return build_styled_actions<Form>();
}
#endif

}  // namespace

constexpr kana_action_table KANA_ACTIONS = ACTIONS;
#ifndef MORVEK_TABLES_AT_START
constexpr styled_actions<1> NARROW_ACTIONS[3] = {NARROW_BUILT[0], NARROW_BUILT[1], NARROW_BUILT[2]};
constexpr styled_actions<2> SJIS_WIDE_ACTIONS[2] = {SJIS_WIDE_BUILT[0], SJIS_WIDE_BUILT[1]};
constexpr styled_actions<3> UTF8_WIDE_ACTIONS[2] = {UTF8_WIDE_BUILT[0], UTF8_WIDE_BUILT[1]};
#else
const styled_actions<1> NARROW_ACTIONS[3] = {at_start<FORM_UPPER>(), at_start<FORM_LOWER>(), at_start<FORM_CAPITAL>()};
const styled_actions<2> SJIS_WIDE_ACTIONS[2] = {at_start<FORM_SJIS_WIDE_UPPER>(), at_start<FORM_SJIS_WIDE_LOWER>()};
const styled_actions<3> UTF8_WIDE_ACTIONS[2] = {at_start<FORM_UTF8_WIDE_UPPER>(), at_start<FORM_UTF8_WIDE_LOWER>()};
#endif
constexpr rows_after ROWS_AFTER[FORM_UTF8_WIDE_LOWER + 1] = {
    build_rows_after<FORM_UPPER>(NARROW_BUILT[0]),
    build_rows_after<FORM_LOWER>(NARROW_BUILT[1]),
    build_rows_after<FORM_CAPITAL>(NARROW_BUILT[2]),
    build_rows_after<FORM_SJIS_WIDE_UPPER>(SJIS_WIDE_BUILT[0]),
    build_rows_after<FORM_SJIS_WIDE_LOWER>(SJIS_WIDE_BUILT[1]),
    build_rows_after<FORM_UTF8_WIDE_UPPER>(UTF8_WIDE_BUILT[0]),
    build_rows_after<FORM_UTF8_WIDE_LOWER>(UTF8_WIDE_BUILT[1]),
};
constexpr column_tables COLUMNS = build_column_tables();

// か and カ are the same after anything, and so is LF; う and ウ are not
// (おう is O), nor is the mark; っ is, but for the forms that capitalise first
// letters, where a run's lone XTSU has a row of its own.
static_assert(ROWS_AFTER[FORM_UPPER].after[sjis_column(0x82, 0xA9)] != ROW_DEPENDS);
static_assert(ROWS_AFTER[FORM_UPPER].after[sjis_column(0x83, 0x4A)] != ROW_DEPENDS);
static_assert(ROWS_AFTER[FORM_UPPER].after[LF_COLUMN] == 0);
static_assert(ROWS_AFTER[FORM_UPPER].after[sjis_column(0x82, 0xA4)] == ROW_DEPENDS);
static_assert(ROWS_AFTER[FORM_UPPER].after[sjis_column(0x83, 0x45)] == ROW_DEPENDS);
static_assert(ROWS_AFTER[FORM_UPPER].after[LONG_VOWEL_COLUMN] == ROW_DEPENDS);
static_assert(ROWS_AFTER[FORM_LOWER].after[sjis_column(0x82, 0xC1)] != ROW_DEPENDS);
static_assert(ROWS_AFTER[FORM_CAPITAL].after[sjis_column(0x82, 0xC1)] == ROW_DEPENDS);
// The capital table writes a run's first letter in upper case: か in row 0.
static_assert(NARROW_BUILT[FORM_CAPITAL].at[sjis_column(0x82, 0xA9)].letters[0] == 'K' &&
              NARROW_BUILT[FORM_CAPITAL].at[sjis_column(0x82, 0xA9)].letters[1] == 'a');

}  // namespace morvek
