// Writes a benchmark corpus: make_corpus KIND MEGABYTES FILE
#include <cstdio>
#include <cstdlib>

#include "bench/corpus.h"

int main(int argc, char** argv) {
    corpus_kind kind;
    // The count is tested first, so argv[1] is read only when present.
    if (argc != 4 || !corpus_from_name(argv[1], &kind)) {
        std::fprintf(stderr, "usage: %s ascii|japanese|kana|kana-run MEGABYTES FILE\n", argv[0]);
        return 2;
    }
    // Megabytes are decimal and may be fractions: 0.5 gives at least 500000 bytes.
    std::string text = make_corpus(kind, static_cast<std::size_t>(std::atof(argv[2]) * 1e6));
    std::FILE* f = std::fopen(argv[3], "wb");
    // fclose is checked too, since buffered bytes may fail only then.
    if (f == nullptr || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) {
        std::perror(argv[3]);
        return 1;
    }
    return 0;
}
