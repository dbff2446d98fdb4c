// The converter in memory through the library's API, per corpus kind, style
// and encoding, for work on the inner loop. The text goes through a stream
// in pieces of 128 KiB, as the programs convert a file, and each piece's
// output into the same buffer, which stays in the cache.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/corpus.h"
#include "morvek.h"

namespace {

constexpr std::size_t PIECE = 128 << 10;

void run(benchmark::State& state, const std::string& text, int style, int encoding, unsigned flags) {
    std::vector<unsigned char> out(morvek_bound(PIECE, encoding, flags));
    morvek_stream* s = morvek_stream_new(style, encoding, flags);
    for (auto _ : state) {
        std::ptrdiff_t n = 0;
        for (std::size_t at = 0; at < text.size(); at += PIECE) {
            const std::size_t piece = text.size() - at < PIECE ? text.size() - at : PIECE;
            n += morvek_stream_feed(s, text.data() + at, piece, out.data(), out.size());
        }
        n += morvek_stream_finish(s, out.data(), out.size());
        benchmark::DoNotOptimize(n);
        benchmark::ClobberMemory();
    }
    morvek_stream_free(s);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_convert(benchmark::State& state, corpus_kind kind, int style) {
    run(state, make_corpus(kind, 8 << 20), style, MORVEK_SHIFT_JIS, MORVEK_DOS_TEXT);
}

// A file of your own, such as real text: MORVEK_BENCH_FILE=path, in the
// encoding MORVEK_BENCH_ENCODING (shift_jis or utf-8), as DOS text unless
// MORVEK_BENCH_DOS=0.
void BM_convert_file(benchmark::State& state) {
    const char* path = std::getenv("MORVEK_BENCH_FILE");
    const char* encoding = std::getenv("MORVEK_BENCH_ENCODING");
    const char* dos = std::getenv("MORVEK_BENCH_DOS");
    std::string text;
    if (std::FILE* f = path ? std::fopen(path, "rb") : nullptr) {
        char buf[1 << 16];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
        std::fclose(f);
    }
    if (text.empty()) {
        state.SkipWithError("set MORVEK_BENCH_FILE to a readable, non-empty file");
        return;
    }
    const bool utf8 = encoding != nullptr && std::string(encoding) == "utf-8";
    run(state, text, MORVEK_UPPER, utf8 ? MORVEK_UTF8 : MORVEK_SHIFT_JIS,
        dos != nullptr && std::string(dos) == "0" ? 0u : MORVEK_DOS_TEXT);
}

BENCHMARK_CAPTURE(BM_convert, ascii, CORPUS_ASCII, MORVEK_UPPER);
BENCHMARK_CAPTURE(BM_convert, japanese, CORPUS_JAPANESE, MORVEK_UPPER);
BENCHMARK_CAPTURE(BM_convert, kana, CORPUS_KANA, MORVEK_UPPER);
BENCHMARK_CAPTURE(BM_convert, kana_capital, CORPUS_KANA, MORVEK_CAPITAL);
BENCHMARK_CAPTURE(BM_convert, kana_wide, CORPUS_KANA, MORVEK_WIDE_CAPITAL);
BENCHMARK_CAPTURE(BM_convert, kana_run, CORPUS_KANA_RUN, MORVEK_UPPER);
BENCHMARK(BM_convert_file);

}  // namespace

BENCHMARK_MAIN();
