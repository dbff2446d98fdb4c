// The converter in-process over memory streams, per corpus kind, for work on
// the inner loop. The output is only counted.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/corpus.h"
#include "converter/converter.h"

namespace {

void run(benchmark::State& state, const std::string& text, letter_style style) {
    auto in = std::make_unique<text_stream>();
    auto out = std::make_unique<text_stream>();
    for (auto _ : state) {
        open_memory_read(in.get(), reinterpret_cast<const unsigned char*>(text.data()), text.size());
        open_memory_write(out.get(), nullptr, 0);
        convert_stream(in.get(), out.get(), style);
        close_text(out.get());
        benchmark::DoNotOptimize(memory_written(out.get()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void BM_convert(benchmark::State& state, corpus_kind kind, letter_style style) {
    run(state, make_corpus(kind, 8 << 20), style);
}

// A file of your own, such as real text: MORVEK_BENCH_FILE=path
void BM_convert_file(benchmark::State& state) {
    const char* path = std::getenv("MORVEK_BENCH_FILE");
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
    run(state, text, STYLE_UPPER);
}

BENCHMARK_CAPTURE(BM_convert, ascii, CORPUS_ASCII, STYLE_UPPER);
BENCHMARK_CAPTURE(BM_convert, japanese, CORPUS_JAPANESE, STYLE_UPPER);
BENCHMARK_CAPTURE(BM_convert, kana, CORPUS_KANA, STYLE_UPPER);
BENCHMARK_CAPTURE(BM_convert, kana_capital, CORPUS_KANA, STYLE_CAPITAL);
BENCHMARK_CAPTURE(BM_convert, kana_wide, CORPUS_KANA, STYLE_WIDE_CAPITAL);
BENCHMARK_CAPTURE(BM_convert, kana_run, CORPUS_KANA_RUN, STYLE_UPPER);
BENCHMARK(BM_convert_file);

}  // namespace

BENCHMARK_MAIN();
