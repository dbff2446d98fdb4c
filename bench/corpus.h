// Seeded synthetic Shift-JIS corpora for the benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum corpus_kind {
    CORPUS_ASCII,      // ASCII text, LF line ends
    CORPUS_JAPANESE,   // kana runs of 2 to 10, kanji, punctuation, ASCII, LF
    CORPUS_KANA,       // hiragana and katakana runs only, with small kana, っ, ー
    CORPUS_KANA_RUN,   // one hiragana run without a break
};

// False for an unknown name.
bool corpus_from_name(const char* name, corpus_kind* kind);
const char* corpus_name(corpus_kind kind);

// About `bytes` bytes (never less) of the given kind.
std::string make_corpus(corpus_kind kind, std::size_t bytes, std::uint32_t seed = 1);
