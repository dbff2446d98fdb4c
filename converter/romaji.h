// The pending romaji: the letters of the open kana run, in upper-case ASCII,
// on which the kana rules are written (kana_rules.h). The converter applies
// the rules through tables derived from them at compile time (tables.h), so
// this record exists only while they are built, and in the tests.
#pragma once

#include <cstdint>

namespace morvek {

inline constexpr int ROMAJI_CAPACITY = 1000;

struct pending_romaji {
    std::int16_t romaji_len;
    // Spare bytes let an append copy four letters at once.
    unsigned char romaji_buffer[ROMAJI_CAPACITY + 16];
};

constexpr void start_romaji(pending_romaji* p) { p->romaji_len = 0; }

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
