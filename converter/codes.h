// The codes the converter looks at, and how each numbering of them relates
// to the others. Everything here is a rule about bytes, evaluated at compile
// time; tables.cpp proves the forms the implementations compute it in.
//
// A kana has four numbers:
//
//   kana            Shift-JIS code     syllable index  column    UTF-8 code point
//   ぁ to ん        0x829F to 0x82F1   0 to 82         0 to 82   U+3041 to U+3093
//   (LF in DOS text, which becomes CR LF)              83
//   ァ to ミ        0x8340 to 0x837E   0 to 62 (as ぁ to み)  96 to 158   U+30A1 to U+30DF
//   (0x837F, no kana, folded like ミ)  62              159
//   ム to ン        0x8380 to 0x8393   63 to 82        160 to 179  U+30E0 to U+30F3
//   ヴ ヵ ヶ        0x8394 to 0x8396   83 to 85        180 to 182  U+30F4 to U+30F6
//   ー (the long-vowel mark)  0x815B   none            187       U+30FC
//
// The kana code is the Shift-JIS code with katakana folded onto hiragana
// (fold_katakana): what the rules are written for. The syllable index
// numbers the 86 kana codes (syllables.h). The column is where a code's
// actions stand in the action tables, the same for both encodings: from the
// code point's last eight bits less ぁ's, one more from ム on, which is the
// Shift-JIS second byte's order too. The fourth number is a table row: 0
// when no run is open, else a script and the class of the run's last
// letters (tables.h), as an offset of CODE_COLUMNS per row.
#pragma once

#include <cstdint>

namespace morvek {

enum text_encoding : std::uint8_t {
    ENCODING_SHIFT_JIS = 0,
    ENCODING_UTF8 = 1,
};

// Kana codes and syllable indexes.
inline constexpr int KANA_CODES = 86;
inline constexpr unsigned FIRST_HIRAGANA = 0x829F;       // ぁ
inline constexpr unsigned LAST_HIRAGANA = 0x82F1;        // ん
inline constexpr unsigned FIRST_KATAKANA_ONLY = 0x8394;  // ヴ, then ヵ and ヶ
inline constexpr int HIRAGANA_CODES = LAST_HIRAGANA - FIRST_HIRAGANA + 1;
inline constexpr unsigned LONG_VOWEL_MARK = 0x815B;

constexpr int syllable_index(unsigned kana_code) {
    return kana_code <= LAST_HIRAGANA ? static_cast<int>(kana_code - FIRST_HIRAGANA)
                                      : static_cast<int>(kana_code - FIRST_KATAKANA_ONLY) + HIRAGANA_CODES;
}

constexpr unsigned kana_code_of_index(int index) {
    return index < HIRAGANA_CODES ? FIRST_HIRAGANA + index : FIRST_KATAKANA_ONLY + (index - HIRAGANA_CODES);
}

// Shift-JIS lead bytes: 0x81 to 0x9F and 0xE0 to 0xFF. 0x80 and the
// half-width katakana 0xA0 to 0xDF are one-byte codes.
inline constexpr unsigned LEADS_LOW = 0x81, LEADS_LOW_LAST = 0x9F, LEADS_HIGH = 0xE0;

[[gnu::always_inline]] constexpr bool is_lead(unsigned b) { return (b >= LEADS_LOW && b <= LEADS_LOW_LAST) || b >= LEADS_HIGH; }

// Of the bytes that could lead a two-byte code (bit i of `possible`), those
// that do, when bit 0 starts a code. The byte after one that cannot lead
// always starts a code, so in each stretch of possible lead bytes the codes
// alternate from its start: its 1st, 3rd, 5th ... byte leads. Adding a
// stretch's first bit to the mask carries through the stretch and clears it,
// so adding the first bits that stand at even places clears exactly the
// stretches that start there.
[[gnu::always_inline]] constexpr std::uint64_t lead_bytes(std::uint64_t possible) {
    constexpr std::uint64_t EVEN = 0x5555555555555555u;
    const std::uint64_t firsts = possible & ~(possible << 1);
    const std::uint64_t from_odd_places = (possible + (firsts & EVEN)) & possible;
    const std::uint64_t from_even_places = possible ^ from_odd_places;
    return (from_even_places & EVEN) | (from_odd_places & ~EVEN);
}

// The kana code of the katakana 0x83 t: its hiragana, or ヴ, ヵ and ヶ as
// themselves; 0 where 0x83 t is no kana. The katakana row skips the second
// byte 0x7F, hence two offsets; 0x837F itself folds like ミ.
constexpr unsigned fold_katakana(unsigned t) {
    if (t >= 0x40 && t <= 0x7E) return 0x8200 + t + 0x5F;
    if (t >= 0x7F && t <= 0x93) return 0x8200 + t + 0x5E;
    if (t >= 0x94 && t <= 0x96) return 0x8300 + t;
    return 0;
}

// Columns.
inline constexpr unsigned FIRST_KANA_POINT = 0x3041;  // ぁ
inline constexpr unsigned LAST_HIRAGANA_POINT = 0x3093;
inline constexpr unsigned FIRST_KATAKANA_POINT = 0x30A1;
inline constexpr unsigned LAST_KATAKANA_POINT = 0x30F6;
inline constexpr unsigned KATAKANA_MU_POINT = 0x30E0;  // ム, the first after the second byte 0x7F
inline constexpr unsigned LONG_VOWEL_POINT = 0x30FC;
inline constexpr int KATAKANA_COLUMNS = FIRST_KATAKANA_POINT - FIRST_KANA_POINT;  // ァ's column
inline constexpr int KATAKANA_SECONDS = 0x96 - 0x40 + 1;                          // ァ to ヶ, and 0x7F
inline constexpr int LONG_VOWEL_COLUMN = LONG_VOWEL_POINT - FIRST_KANA_POINT;
inline constexpr int LF_COLUMN = HIRAGANA_CODES;  // U+3094, no kana
inline constexpr int CODE_COLUMNS = LONG_VOWEL_COLUMN + 1;
inline constexpr int KATAKANA_MU_COLUMN = KATAKANA_COLUMNS + 0x80 - 0x40;
inline constexpr unsigned NO_COLUMN = 0xFF;
static_assert(CODE_COLUMNS <= static_cast<int>(NO_COLUMN));
static_assert(LF_COLUMN < KATAKANA_COLUMNS && KATAKANA_COLUMNS + KATAKANA_SECONDS <= LONG_VOWEL_COLUMN);
static_assert(KATAKANA_MU_COLUMN == static_cast<int>(KATAKANA_MU_POINT - FIRST_KANA_POINT) + 1);

// The column of each code the pass looks at, NO_COLUMN for every other code.
constexpr unsigned sjis_column(unsigned first, unsigned second) {
    if (first == 0x82 && second - 0x9F <= 0xF1 - 0x9F) return second - 0x9F;
    if (first == 0x83 && second - 0x40 <= 0x96 - 0x40) return KATAKANA_COLUMNS + second - 0x40;
    if (first == (LONG_VOWEL_MARK >> 8) && second == (LONG_VOWEL_MARK & 0xFF)) return LONG_VOWEL_COLUMN;
    return NO_COLUMN;
}

// UTF-8: after E3, the code point's last eight bits are the second byte's
// last two and the third byte's last six.
constexpr unsigned utf8_column(unsigned second, unsigned third) {
    if (second < 0x81 || second > 0x83 || third < 0x80 || third > 0xBF) return NO_COLUMN;
    const unsigned point = 0x3000 + ((second & 3) << 6 | (third & 0x3F));
    if (point >= FIRST_KANA_POINT && point <= LAST_HIRAGANA_POINT) return point - FIRST_KANA_POINT;
    if (point >= FIRST_KATAKANA_POINT && point <= LAST_KATAKANA_POINT)
        return point - FIRST_KANA_POINT + (point >= KATAKANA_MU_POINT ? 1 : 0);
    if (point == LONG_VOWEL_POINT) return LONG_VOWEL_COLUMN;
    return NO_COLUMN;
}

// The kana code of each kana column and its script (1 hiragana, 2
// katakana); 0 for the mark, LF and the columns no code has.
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

// The forms the steps compute columns in, for all bytes of a step at once,
// from any bytes (tables.cpp proves them against the functions above).
//
// Shift-JIS: a code's column is its second byte less a base that its first
// byte gives, modulo 256.
inline constexpr unsigned BASE_HIRAGANA = 0x9F;
inline constexpr unsigned BASE_KATAKANA = (0x40 - KATAKANA_COLUMNS) & 0xFF;
inline constexpr unsigned BASE_MARK = ((LONG_VOWEL_MARK & 0xFF) - LONG_VOWEL_COLUMN) & 0xFF;

// The second bytes of the kana and the mark, lowest and highest, after each
// first byte, which the steps compare with.
struct second_range {
    unsigned first;
    unsigned low;
    unsigned high;
};

constexpr second_range seconds_after(unsigned first) {
    unsigned low = 256, high = 0;
    for (unsigned second = 0; second < 256; ++second)
        if (sjis_column(first, second) != NO_COLUMN) {
            low = low < second ? low : second;
            high = second;
        }
    return {first, low, high};
}

inline constexpr second_range HIRAGANA_SECONDS = seconds_after(0x82);
inline constexpr second_range KATAKANA_SECONDS_RANGE = seconds_after(0x83);
inline constexpr second_range MARK_SECONDS = seconds_after(LONG_VOWEL_MARK >> 8);

// UTF-8: the code point's last eight bits less ぁ's, one more from ム on.
inline constexpr unsigned MU_RAW = KATAKANA_MU_POINT - FIRST_KANA_POINT;
inline constexpr unsigned LAST_KATAKANA_RAW = LAST_KATAKANA_POINT - FIRST_KANA_POINT;
// The second bytes after E3 that kana have.
inline constexpr unsigned UTF8_KANA_SECOND_LOW = 0x80 | (FIRST_KANA_POINT >> 6 & 0x3F);
inline constexpr unsigned UTF8_KANA_SECOND_HIGH = 0x80 | (LONG_VOWEL_POINT >> 6 & 0x3F);

constexpr unsigned utf8_raw_column(unsigned second, unsigned third) {
    return ((((second << 6) & 0xC0) | (third & 0x3F)) - FIRST_KANA_POINT) & 0xFF;
}

constexpr bool utf8_kana_by_arithmetic(unsigned second, unsigned third) {
    const unsigned raw = utf8_raw_column(second, third);
    return second >= UTF8_KANA_SECOND_LOW && second <= UTF8_KANA_SECOND_HIGH && third >= 0x80 && third <= 0xBF &&
           (raw < static_cast<unsigned>(HIRAGANA_CODES) ||
            (raw >= static_cast<unsigned>(KATAKANA_COLUMNS) && raw <= LAST_KATAKANA_RAW) ||
            raw == static_cast<unsigned>(LONG_VOWEL_COLUMN));
}

constexpr unsigned utf8_column_by_arithmetic(unsigned second, unsigned third) {
    const unsigned raw = utf8_raw_column(second, third);
    return raw + (raw >= MU_RAW && raw <= LAST_KATAKANA_RAW ? 1 : 0);
}

// Shift-JIS by nibble tables, for the processors that look up 16 bytes at
// once (a shuffle): each table gives bits for a byte's high or low nibble,
// and the byte has the bits that both give. A second byte's bits say in which
// stretch of kana second bytes it lies (HIRAGANA_9F: 0x9F, HIRAGANA_A0: 0xA0
// to 0xEF, ...); a first byte's say which stretches it takes, so a code is
// marked where the two meet. A lead byte has LEAD_HIGH (0x90 to 0x9F, 0xE0
// to 0xFF) or LEAD_8 (0x81 to 0x8F), which no second byte has. `base` is
// the column's base by the first byte's low nibble.
inline constexpr unsigned char HIRAGANA_9F = 0x01, HIRAGANA_A0 = 0x02, HIRAGANA_F0 = 0x04;
inline constexpr unsigned char KATAKANA_40 = 0x08, KATAKANA_90 = 0x10, MARK_5B = 0x20;
inline constexpr unsigned char LEAD_8 = 0x40, LEAD_HIGH = 0x80;
inline constexpr unsigned char HIRAGANA_BITS = HIRAGANA_9F | HIRAGANA_A0 | HIRAGANA_F0;
inline constexpr unsigned char KATAKANA_BITS = KATAKANA_40 | KATAKANA_90;
inline constexpr unsigned char LEAD_BITS = LEAD_8 | LEAD_HIGH;
inline constexpr unsigned char KANA_BITS = HIRAGANA_BITS | KATAKANA_BITS | MARK_5B;

struct nibble_tables {
    unsigned char first_high[16], first_low[16], second_high[16], second_low[16], base[16];
};

constexpr nibble_tables build_nibble_tables() {
    nibble_tables t{};
    for (unsigned n = 0; n < 16; ++n) {
        t.first_high[n] = n == 8 ? LEAD_8 | HIRAGANA_BITS | KATAKANA_BITS | MARK_5B : n == 9 || n >= 0xE ? LEAD_HIGH : 0;
        t.first_low[n] = LEAD_HIGH | (n != 0 ? LEAD_8 : 0) | (n == 1 ? MARK_5B : 0) | (n == 2 ? HIRAGANA_BITS : 0) |
                         (n == 3 ? KATAKANA_BITS : 0);
        t.second_high[n] = (n >= 4 && n <= 8 ? KATAKANA_40 : 0) | (n == 5 ? MARK_5B : 0) |
                           (n == 9 ? HIRAGANA_9F | KATAKANA_90 : 0) | (n >= 0xA && n <= 0xE ? HIRAGANA_A0 : 0) |
                           (n == 0xF ? HIRAGANA_F0 : 0);
        t.second_low[n] = HIRAGANA_A0 | KATAKANA_40 | (n == 0xF ? HIRAGANA_9F : 0) | (n <= 1 ? HIRAGANA_F0 : 0) |
                          (n <= 6 ? KATAKANA_90 : 0) | (n == 0xB ? MARK_5B : 0);
        t.base[n] = static_cast<unsigned char>(n == 1 ? BASE_MARK : n == 2 ? BASE_HIRAGANA : n == 3 ? BASE_KATAKANA : 0);
    }
    return t;
}

inline constexpr nibble_tables NIBBLES = build_nibble_tables();

constexpr unsigned nibble_bits(const unsigned char (&high)[16], const unsigned char (&low)[16], unsigned b) {
    return high[b >> 4] & low[b & 15];
}

}  // namespace morvek
