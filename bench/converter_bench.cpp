// The converter in-process over memory streams, per corpus kind, for work on
// the inner loop. The output is only counted.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/corpus.h"
#include "converter/converter.h"

namespace {

void BM_convert(benchmark::State& state, corpus_kind kind, letter_style style) {
    const std::string text = make_corpus(kind, 8 << 20);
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

BENCHMARK_CAPTURE(BM_convert, ascii, CORPUS_ASCII, STYLE_UPPER);
BENCHMARK_CAPTURE(BM_convert, japanese, CORPUS_JAPANESE, STYLE_UPPER);
BENCHMARK_CAPTURE(BM_convert, kana, CORPUS_KANA, STYLE_UPPER);
BENCHMARK_CAPTURE(BM_convert, kana_capital, CORPUS_KANA, STYLE_CAPITAL);
BENCHMARK_CAPTURE(BM_convert, kana_wide, CORPUS_KANA, STYLE_WIDE_CAPITAL);
BENCHMARK_CAPTURE(BM_convert, kana_run, CORPUS_KANA_RUN, STYLE_UPPER);

}  // namespace

BENCHMARK_MAIN();
