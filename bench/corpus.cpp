/*
 * Builds Shift-JIS text by appending random pieces to one string until it is long enough. The kind
 * decides the piece, from a single kana to a whole sentence, and larger pieces are made of smaller
 * ones. One generator is passed by reference through them all, so adding or reordering a draw
 * changes the text after it. Pieces hold whole codes, so no line break splits a two-byte code.
 */
#include "bench/corpus.h"

#include <cstring>

namespace {

// A linear congruential generator modulo 2^64; next() returns the top 31 bits, as the low ones
// repeat with short periods.
struct rng {
    std::uint64_t state;
    std::uint32_t next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>(state >> 33);
    }
    // Gives 0 to n - 1; n must not be 0.
    std::uint32_t below(std::uint32_t n) { return next() % n; }
};

void put_code(std::string& s, unsigned code) {
    s += static_cast<char>(code >> 8);
    s += static_cast<char>(code & 0xFF);
}

// A full-size or small kana, hiragana or katakana, now and then っ or ー.
void put_kana(std::string& s, rng& r, bool katakana) {
    unsigned pick = r.below(100);
    unsigned code;
    if (pick < 6) {
        code = 0x82C1;  // small tsu
    } else if (pick < 12) {
        static constexpr unsigned small[] = {0x82E1, 0x82E3, 0x82E5, 0x829F, 0x82A1, 0x82A5};
        code = small[r.below(6)];
    } else if (pick < 16 && katakana) {
        // The mark is outside the hiragana row, so it skips the mapping below. For hiragana, picks
        // 12 to 15 take the general range instead.
        put_code(s, 0x815B);
        return;
    } else {
        code = 0x82A0 + r.below(0x82F1 - 0x82A0 + 1);
    }
    // Katakana skips the second byte 0x7F, hence two offsets: 0x82DD becomes 0x837E, but 0x82DE
    // becomes 0x8380.
    if (katakana) {
        unsigned t = code & 0xFF;
        // hiragana 0x9F..0xDD come from katakana 0x40..0x7E, the rest from 0x80..0x93
        code = t <= 0xDD ? 0x8300 + t - 0x5F : 0x8300 + t - 0x5E;
    }
    put_code(s, code);
}

void put_kana_run(std::string& s, rng& r, unsigned length) {
    bool katakana = r.below(3) == 0;
    for (unsigned i = 0; i < length; ++i) put_kana(s, r, katakana);
}

void put_ascii_word(std::string& s, rng& r);

void put_ascii_word(std::string& s, rng& r) {
    unsigned n = 1 + r.below(9);
    for (unsigned i = 0; i < n; ++i) s += static_cast<char>('a' + r.below(26));
    static constexpr char after[] = "    ,.;:()'";
    // Four of the 11 characters are spaces; the - 1 leaves out the terminating NUL.
    s += after[r.below(sizeof after - 1)];
}

void put_kanji(std::string& s, rng& r, unsigned n) {
    // First bytes run from 0x88 to 0x97, second bytes from 0x9F to 0xFC.
    for (unsigned i = 0; i < n; ++i) put_code(s, (0x88 + r.below(0x10)) << 8 | (0x9F + r.below(0x5E)));
}

// A sentence of mixed text: phrases of kanji with a hiragana ending, now and
// then a katakana word, with ASCII phrases in between, and a punctuation
// mark. By bytes about a third kana, a sixth kanji and punctuation, and half
// ASCII; the kana runs are 2 to 10 long.
void put_sentence(std::string& s, rng& r) {
    unsigned phrases = 3 + r.below(6);
    for (unsigned i = 0; i < phrases; ++i) {
        if (r.below(2) == 0) {
            s += ' ';
            unsigned words = 2 + r.below(6);
            for (unsigned w = 0; w < words; ++w) put_ascii_word(s, r);
        }
        if (r.below(5) == 0) {
            for (unsigned k = 2 + r.below(9); k > 0; --k) put_kana(s, r, true);
            continue;
        }
        put_kanji(s, r, 1 + r.below(4));
        for (unsigned k = 2 + r.below(7); k > 0; --k) put_kana(s, r, false);
        if (r.below(3) == 0) {
            unsigned words = 1 + r.below(4);
            for (unsigned w = 0; w < words; ++w) put_ascii_word(s, r);
        }
    }
    static constexpr unsigned punct[] = {0x8141, 0x8142, 0x8142, 0x8149, 0x8148};
    put_code(s, punct[r.below(5)]);
}

}  // namespace

bool corpus_from_name(const char* name, corpus_kind* kind) {
    // A new kind must be listed here as well as in corpus_name, or its name is not found.
    for (corpus_kind k : {CORPUS_ASCII, CORPUS_JAPANESE, CORPUS_KANA, CORPUS_KANA_RUN}) {
        if (std::strcmp(name, corpus_name(k)) == 0) {
            *kind = k;
            return true;
        }
    }
    return false;
}

const char* corpus_name(corpus_kind kind) {
    switch (kind) {
    case CORPUS_ASCII: return "ascii";
    case CORPUS_JAPANESE: return "japanese";
    case CORPUS_KANA: return "kana";
    case CORPUS_KANA_RUN: return "kana-run";
    }
    return "?";
}

std::string make_corpus(corpus_kind kind, std::size_t bytes, std::uint32_t seed) {
    rng r{seed * 2654435761ULL + 1};
    std::string s;
    s.reserve(bytes + 64);
    std::size_t line_start = 0;
    // Size is checked between pieces, so the last one may overshoot.
    while (s.size() < bytes) {
        switch (kind) {
        case CORPUS_ASCII:
            put_ascii_word(s, r);
            break;
        case CORPUS_JAPANESE:
            put_sentence(s, r);
            break;
        case CORPUS_KANA:
            put_kana_run(s, r, 2 + r.below(30));
            break;
        case CORPUS_KANA_RUN:
            put_kana(s, r, false);
            // Continues the while loop, past the line break that would end the run.
            continue;
        }
        // The limit, 40 to 79 bytes, is drawn anew after each piece.
        if (kind != CORPUS_KANA && s.size() - line_start > 40 + r.below(40)) {
            s += '\n';
            line_start = s.size();
        }
    }
    return s;
}
