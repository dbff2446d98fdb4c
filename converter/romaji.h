// The pending romaji of the current kana run, and the letter styles it is
// written in. The letters are held as upper-case ASCII; the style is applied
// only when they are written.
#pragma once

#include <cstdint>

#include "platform/text_stream.h"

enum letter_style : std::uint8_t {
    STYLE_UPPER = 0,
    STYLE_LOWER = 1,
    STYLE_CAPITAL = 2,
    STYLE_WIDE_LOWER = 3,
    STYLE_WIDE_UPPER = 4,
    STYLE_WIDE_CAPITAL = 5,
};

inline constexpr int ROMAJI_CAPACITY = 1000;

// When a run fills the buffer, all but this many letters are written out
// early. The rules read and rewrite at most four letters back, and only a
// rewrite of a trailing XTSU shortens the run (by one letter, after four were
// appended), so at least four letters stay in reach until the run ends.
inline constexpr int ROMAJI_KEEP = 8;

struct pending_romaji {
    std::int16_t romaji_len;
    // The class of the ending of the pending letters, kept by apply_kana so
    // that a kana needs no look at the letters: its row in the action table.
    std::uint16_t tail;
    // The run's first letter has already been written by an early flush, so
    // the capitalised styles write none of the rest as a first letter.
    bool run_started;
    letter_style style;
    text_stream* out;
    // Spare bytes let an append copy four letters at once and a flush read
    // sixteen.
    unsigned char romaji_buffer[ROMAJI_CAPACITY + 16];
};

constexpr void start_romaji(pending_romaji* p, text_stream* out, letter_style style) {
    p->romaji_len = 0;
    p->tail = 0;
    p->run_started = false;
    p->style = style;
    p->out = out;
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

// Writes the first `count` pending letters in the letter style at o, which
// has room for 2 * count + 32 bytes (whole groups of sixteen are written),
// and returns the end of what they make. Letters are never LF, so they skip
// the text conversion.
inline unsigned char* put_letters(const pending_romaji* p, int count, unsigned char* o) {
    const style_form& f = STYLE_FORMS[p->style];
    const unsigned char first_add = p->run_started ? f.rest_add : f.first_add;
    const unsigned char* letters = p->romaji_buffer;
#ifdef MORVEK_SIMD
    const __m128i add = _mm_set1_epi8(static_cast<char>(f.rest_add));
    if (f.wide) {
        const __m128i lead = _mm_set1_epi8(static_cast<char>(0x82));
        for (int i = 0; i < count; i += 16) {
            __m128i v = _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(letters + i)), add);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 2 * i), _mm_unpacklo_epi8(lead, v));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 2 * i + 16), _mm_unpackhi_epi8(lead, v));
        }
    } else {
        for (int i = 0; i < count; i += 16) {
            __m128i v = _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(letters + i)), add);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i), v);
        }
    }
#else
    for (int i = 0; i < count; ++i) {
        unsigned char x = static_cast<unsigned char>(letters[i] + f.rest_add);
        if (f.wide) {
            o[2 * i] = 0x82;
            o[2 * i + 1] = x;
        } else {
            o[i] = x;
        }
    }
#endif
    if (count > 0) o[f.wide ? 1 : 0] = static_cast<unsigned char>(letters[0] + first_add);
    return o + (f.wide ? 2 : 1) * count;
}

// Empties the pending romaji once its letters are written.
inline void empty_romaji(pending_romaji* p) {
    p->romaji_len = 0;
    p->tail = 0;
    p->run_started = false;
}

// Writes out all but the last ROMAJI_KEEP letters of a full buffer.
void write_romaji_early(pending_romaji* p);
// Writes the pending letters in the letter style and empties the buffer.
void flush_romaji(pending_romaji* p);

constexpr void make_romaji_room(pending_romaji* p, int extra) {
    if (p->romaji_len + extra > ROMAJI_CAPACITY) write_romaji_early(p);
}

constexpr bool romaji_empty(const pending_romaji* p) { return p->romaji_len == 0; }

// The letter k places from the end (k = 1 is the last), or 0 where that would
// reach before the first pending letter.
constexpr unsigned romaji_from_end(const pending_romaji* p, int k) {
    return p->romaji_len >= k ? p->romaji_buffer[p->romaji_len - k] : 0u;
}

// Appends n (1 to 4) letters; `letters` must have four readable bytes.
constexpr void append_romaji(pending_romaji* p, const char* letters, int n) {
    make_romaji_room(p, n);
    unsigned char* d = p->romaji_buffer + p->romaji_len;
    for (int i = 0; i < 4; ++i) d[i] = static_cast<unsigned char>(letters[i]);
    p->romaji_len = static_cast<std::int16_t>(p->romaji_len + n);
}

constexpr void append_letter(pending_romaji* p, unsigned letter) {
    make_romaji_room(p, 1);
    p->romaji_buffer[p->romaji_len++] = static_cast<unsigned char>(letter);
}

// Replaces the last n letters (n <= romaji_len) by the given m letters.
constexpr void replace_romaji_tail(pending_romaji* p, int n, const char* letters, int m) {
    if (m > n) make_romaji_room(p, m - n);
    p->romaji_len = static_cast<std::int16_t>(p->romaji_len - n);
    append_romaji(p, letters, m);
}
