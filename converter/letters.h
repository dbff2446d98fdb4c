// The letter styles, and how each writes a letter in each encoding. The
// rules hold a run's letters in upper-case ASCII; a style is a fixed change
// of them, applied as they are written (the action tables hold the letters
// already styled, tables.h).
#pragma once

#include <cstdint>

#include "converter/codes.h"

namespace morvek {

enum letter_style : std::uint8_t {
    STYLE_UPPER = 0,
    STYLE_LOWER = 1,
    STYLE_CAPITAL = 2,
    STYLE_WIDE_LOWER = 3,
    STYLE_WIDE_UPPER = 4,
    STYLE_WIDE_CAPITAL = 5,
};

enum letter_case : std::uint8_t { UPPER_CASE, LOWER_CASE };

// Each style: full-width letters or ASCII, the case of a run's first letter,
// and that of every later one.
struct style_rule {
    bool wide;
    letter_case first;
    letter_case rest;
};

inline constexpr style_rule STYLES[] = {
    {false, UPPER_CASE, UPPER_CASE},  // STYLE_UPPER: KYAKU
    {false, LOWER_CASE, LOWER_CASE},  // STYLE_LOWER: kyaku
    {false, UPPER_CASE, LOWER_CASE},  // STYLE_CAPITAL: Kyaku
    {true, LOWER_CASE, LOWER_CASE},   // STYLE_WIDE_LOWER
    {true, UPPER_CASE, UPPER_CASE},   // STYLE_WIDE_UPPER
    {true, UPPER_CASE, LOWER_CASE},   // STYLE_WIDE_CAPITAL
};
static_assert(sizeof STYLES / sizeof STYLES[0] == STYLE_WIDE_CAPITAL + 1);

template <letter_style Style>
inline constexpr bool CAPITALISED = STYLES[Style].first != STYLES[Style].rest;

// The bytes of the upper-case letter x in a case: ASCII, or the full-width
// Latin letters of JIS X 0208 in Shift-JIS (0x82 0x60 is Ａ, 0x82 0x81 is ａ)
// and U+FF21 and U+FF41 on in UTF-8. Returns how many.
struct letter_bytes {
    int count;
    unsigned char bytes[3];
};

constexpr letter_bytes letter_in(text_encoding encoding, bool wide, letter_case c, unsigned x) {
    const unsigned i = x - 'A';
    if (!wide) return {1, {static_cast<unsigned char>(c == UPPER_CASE ? x : x + 0x20)}};
    if (encoding == ENCODING_SHIFT_JIS) return {2, {0x82, static_cast<unsigned char>((c == UPPER_CASE ? 0x60 : 0x81) + i)}};
    const unsigned point = (c == UPPER_CASE ? 0xFF21 : 0xFF41) + i;
    return {3,
            {static_cast<unsigned char>(0xE0 | point >> 12), static_cast<unsigned char>(0x80 | (point >> 6 & 0x3F)),
             static_cast<unsigned char>(0x80 | (point & 0x3F))}};
}

// The forms the action tables are built in: one for each encoding, width
// and case of a run's later letters, and one more for STYLE_CAPITAL, which
// holds the first letters of runs capitalised. The wide capitalised styles share
// their lower-case twin's table, whose actions that write a run's first
// letter are marked, and capitalise it as they write it (tables of their own
// would make the library a third larger).
enum form_index : std::uint8_t {
    FORM_UPPER,
    FORM_LOWER,
    FORM_CAPITAL,
    FORM_SJIS_WIDE_UPPER,
    FORM_SJIS_WIDE_LOWER,
    FORM_UTF8_WIDE_UPPER,
    FORM_UTF8_WIDE_LOWER,
};

enum first_letters : std::uint8_t {
    FIRST_AS_LATER,  // as the later letters
    FIRST_CAPITALISED,    // in upper case in the table
    FIRST_MARKED,    // marked in the table, capitalised as written
};

struct form_rule {
    text_encoding encoding;  // of the full-width letters; either for ASCII
    bool wide;
    letter_case later;
    first_letters first;
};

inline constexpr form_rule FORMS[] = {
    {ENCODING_SHIFT_JIS, false, UPPER_CASE, FIRST_AS_LATER}, {ENCODING_SHIFT_JIS, false, LOWER_CASE, FIRST_AS_LATER},
    {ENCODING_SHIFT_JIS, false, LOWER_CASE, FIRST_CAPITALISED},   {ENCODING_SHIFT_JIS, true, UPPER_CASE, FIRST_AS_LATER},
    {ENCODING_SHIFT_JIS, true, LOWER_CASE, FIRST_MARKED},    {ENCODING_UTF8, true, UPPER_CASE, FIRST_AS_LATER},
    {ENCODING_UTF8, true, LOWER_CASE, FIRST_MARKED},
};

template <text_encoding Enc, letter_style Style>
inline constexpr form_index FORM_OF = [] {
    constexpr style_rule s = STYLES[Style];
    if (!s.wide) return CAPITALISED<Style> ? FORM_CAPITAL : s.rest == UPPER_CASE ? FORM_UPPER : FORM_LOWER;
    if (Enc == ENCODING_SHIFT_JIS) return s.rest == UPPER_CASE ? FORM_SJIS_WIDE_UPPER : FORM_SJIS_WIDE_LOWER;
    return s.rest == UPPER_CASE ? FORM_UTF8_WIDE_UPPER : FORM_UTF8_WIDE_LOWER;
}();

template <form_index Form>
inline constexpr int LETTER_BYTES = letter_in(FORMS[Form].encoding, FORMS[Form].wide, UPPER_CASE, 'A').count;

// What a form's first letter less its later letter's form is, as their bytes
// read as little-endian numbers: the same for every letter (tables.cpp
// proves it), and no byte carries into another, so adding it to the number
// of a letter and those after it capitalises the first alone.
template <form_index Form>
inline constexpr std::uint64_t CAPITALISE_FIRST = [] {
    const letter_bytes upper = letter_in(FORMS[Form].encoding, FORMS[Form].wide, UPPER_CASE, 'A');
    const letter_bytes lower = letter_in(FORMS[Form].encoding, FORMS[Form].wide, LOWER_CASE, 'A');
    std::uint64_t d = 0;
    for (int i = 0; i < upper.count; ++i) d += (static_cast<std::uint64_t>(upper.bytes[i]) - lower.bytes[i]) << (8 * i);
    return d;
}();

}  // namespace morvek
