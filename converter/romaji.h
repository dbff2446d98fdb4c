// The pending romaji of the current kana run, and the letter styles it is
// written in. The letters are held as upper-case ASCII; each style is a fixed
// change of the letters, applied when they are written.
#pragma once

#include <cstdint>

namespace morvek {

enum letter_style : std::uint8_t {
    STYLE_UPPER = 0,
    STYLE_LOWER = 1,
    STYLE_CAPITAL = 2,
    STYLE_WIDE_LOWER = 3,
    STYLE_WIDE_UPPER = 4,
    STYLE_WIDE_CAPITAL = 5,
};

// The rules' record of the pending romaji: the letters of the open run, in
// upper case. The pass itself keeps a run's letters at the end of the output
// buffer, styled, and applies kana through the action table derived from the
// rules on this record at compile time; tests run the rules on it directly.
inline constexpr int ROMAJI_CAPACITY = 1000;

struct pending_romaji {
    std::int16_t romaji_len;
    // The class of the ending of the pending letters, kept by apply_kana so
    // that a kana needs no look at the letters: its row in the action table.
    std::uint16_t tail;
    // Spare bytes let an append copy four letters at once.
    unsigned char romaji_buffer[ROMAJI_CAPACITY + 16];
};

constexpr void start_romaji(pending_romaji* p) {
    p->romaji_len = 0;
    p->tail = 0;
}

// How each style writes an upper-case letter x: x + add, after a lead byte
// 0x82 for the full-width forms of JIS X 0208.
struct style_form {
    bool wide;
    unsigned char first_add;  // the first letter of a run
    unsigned char rest_add;   // every later letter
};

inline constexpr style_form STYLE_FORMS[] = {
    {false, 0x00, 0x00},  // STYLE_UPPER: KYAKU
    {false, 0x20, 0x20},  // STYLE_LOWER: kyaku
    {false, 0x00, 0x20},  // STYLE_CAPITAL: Kyaku
    {true, 0x40, 0x40},   // STYLE_WIDE_LOWER: 0x8281 is a full-width a
    {true, 0x1F, 0x1F},   // STYLE_WIDE_UPPER: 0x8260 is a full-width A
    {true, 0x1F, 0x40},   // STYLE_WIDE_CAPITAL
};
static_assert(sizeof STYLE_FORMS / sizeof STYLE_FORMS[0] == STYLE_WIDE_CAPITAL + 1);

constexpr bool romaji_empty(const pending_romaji* p) { return p->romaji_len == 0; }

// The letter k places from the end (k = 1 is the last), or 0 where that would
// reach before the first pending letter.
constexpr unsigned romaji_from_end(const pending_romaji* p, int k) {
    return p->romaji_len >= k ? p->romaji_buffer[p->romaji_len - k] : 0u;
}

// Appends n (1 to 4) letters; `letters` must have four readable bytes. The
// caller keeps the run within ROMAJI_CAPACITY letters.
constexpr void append_romaji(pending_romaji* p, const char* letters, int n) {
    unsigned char* d = p->romaji_buffer + p->romaji_len;
    for (int i = 0; i < 4; ++i) d[i] = static_cast<unsigned char>(letters[i]);
    p->romaji_len = static_cast<std::int16_t>(p->romaji_len + n);
}

constexpr void append_letter(pending_romaji* p, unsigned letter) {
    p->romaji_buffer[p->romaji_len++] = static_cast<unsigned char>(letter);
}

// Replaces the last n letters (n <= romaji_len) by the given m letters.
constexpr void replace_romaji_tail(pending_romaji* p, int n, const char* letters, int m) {
    p->romaji_len = static_cast<std::int16_t>(p->romaji_len - n);
    append_romaji(p, letters, m);
}

}  // namespace morvek
