// How callers that hand the library small pieces fare against one call on
// the whole text, in memory: a stream fed 64-byte and 1 KiB pieces, and
// morvek_convert once per line, each as a caller would size its room.
// The modes take turns within each round (the order alternates), so that
// all meet the same moods of a shared machine; it prints the median time of
// each and the median of its per-round ratios to the whole-buffer call.
//
//   pieces_bench [-r ROUNDS] [-d] [-m MODE] FILE shift_jis|utf-8 [STYLE...]
//
// STYLE is upper, lower, capital, wide-upper, wide-lower or wide-capital
// (default: upper and capital); -d converts as DOS text; -m runs only the
// modes whose name holds MODE (for a profile). Each style is also timed
// against upper case in the same rounds: -s against none, -S against -Z.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "morvek.h"

namespace {

struct text {
    std::string bytes;
    std::vector<std::size_t> line_ends;  // one past each LF, and the end
    int encoding;
    unsigned flags;
};

std::vector<unsigned char> room;

// Keeps the compiler from dropping a result.
volatile std::size_t sink;

void whole(const text& t, int style) {
    const ptrdiff_t n = morvek_convert(t.bytes.data(), t.bytes.size(), room.data(), room.size(), style, t.encoding,
                                       t.flags);
    if (n < 0) std::abort();
    sink = static_cast<std::size_t>(n);
}

void lines(const text& t, int style) {
    std::size_t total = 0, at = 0;
    for (std::size_t end : t.line_ends) {
        const std::size_t n = end - at;
        const ptrdiff_t w = morvek_convert(t.bytes.data() + at, n, room.data(), morvek_bound(n, t.encoding, t.flags),
                                           style, t.encoding, t.flags);
        if (w < 0) std::abort();
        total += static_cast<std::size_t>(w);
        at = end;
    }
    sink = total;
}

// A stream fed pieces of `piece` bytes, each with room of the piece's bound.
void fed(const text& t, int style, std::size_t piece) {
    morvek_stream* s = morvek_stream_new(style, t.encoding, t.flags);
    const std::size_t bound = morvek_bound(piece, t.encoding, t.flags);
    std::size_t total = 0;
    for (std::size_t at = 0; at < t.bytes.size(); at += piece) {
        const std::size_t n = std::min(piece, t.bytes.size() - at);
        const ptrdiff_t w = morvek_stream_feed(s, t.bytes.data() + at, n, room.data(), bound);
        if (w < 0) std::abort();
        total += static_cast<std::size_t>(w);
    }
    total += static_cast<std::size_t>(morvek_stream_finish(s, room.data(), room.size()));
    morvek_stream_free(s);
    sink = total;
}

#if MORVEK_VERSION_MAJOR > 1 || MORVEK_VERSION_MINOR >= 3
// The stream of any room: pieces of `piece` bytes into a 4 KiB buffer.
void streamed(const text& t, int style, std::size_t piece) {
    morvek_stream* s = morvek_stream_new(style, t.encoding, t.flags);
    std::size_t total = 0;
    for (std::size_t at = 0; at <= t.bytes.size(); at += piece) {
        const std::size_t n = std::min(piece, t.bytes.size() - at);
        morvek_in in = {t.bytes.data() + at, n, 0};
        const int end = at + n == t.bytes.size();
        for (;;) {
            morvek_out out = {room.data(), 4096, 0};
            const int r = morvek_stream_convert(s, &in, &out, end);
            if (r < 0) std::abort();
            total += out.pos;
            if (r == 0) break;
        }
        if (end) break;
    }
    morvek_stream_free(s);
    sink = total;
}
#endif

struct mode {
    const char* name;
    void (*run)(const text&, int);
};

const mode MODES[] = {
    {"whole text", whole},
    {"stream, 64-byte pieces", [](const text& t, int style) { fed(t, style, 64); }},
    {"stream, 1 KiB pieces", [](const text& t, int style) { fed(t, style, 1024); }},
    {"morvek_convert per line", lines},
#if MORVEK_VERSION_MAJOR > 1 || MORVEK_VERSION_MINOR >= 3
    {"stream_convert, 64 B into 4 KiB", [](const text& t, int style) { streamed(t, style, 64); }},
    {"stream_convert, 1 KiB into 4 KiB", [](const text& t, int style) { streamed(t, style, 1024); }},
#endif
};
constexpr int MODE_COUNT = sizeof MODES / sizeof MODES[0];

const char* const STYLE_NAMES[] = {"upper", "lower", "capital", "wide-lower", "wide-upper", "wide-capital"};

double seconds(const mode& m, const text& t, int style) {
    const auto start = std::chrono::steady_clock::now();
    m.run(t, style);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 9;
    unsigned flags = 0;
    const char* only = nullptr;
    int arg = 1;
    for (; arg < argc && argv[arg][0] == '-'; ++arg) {
        if (std::strcmp(argv[arg], "-r") == 0 && arg + 1 < argc)
            rounds = std::atoi(argv[++arg]);
        else if (std::strcmp(argv[arg], "-d") == 0)
            flags = MORVEK_DOS_TEXT;
        else if (std::strcmp(argv[arg], "-m") == 0 && arg + 1 < argc)
            only = argv[++arg];
        else
            break;
    }
    if (argc - arg < 2) {
        std::fprintf(stderr, "usage: %s [-r ROUNDS] [-d] [-m MODE] FILE shift_jis|utf-8 [STYLE...]\n", argv[0]);
        return 2;
    }
    text t;
    if (std::FILE* f = std::fopen(argv[arg], "rb")) {
        char buf[1 << 16];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) t.bytes.append(buf, n);
        std::fclose(f);
    } else {
        std::perror(argv[arg]);
        return 1;
    }
    t.encoding = std::strcmp(argv[arg + 1], "utf-8") == 0 ? MORVEK_UTF8 : MORVEK_SHIFT_JIS;
    t.flags = flags;
    for (std::size_t i = t.bytes.find('\n'); i != std::string::npos; i = t.bytes.find('\n', i + 1))
        t.line_ends.push_back(i + 1);
    if (t.line_ends.empty() || t.line_ends.back() != t.bytes.size()) t.line_ends.push_back(t.bytes.size());
    room.assign(morvek_bound(t.bytes.size(), t.encoding, t.flags), 0);

    std::vector<int> styles;
    for (int a = arg + 2; a < argc; ++a)
        for (int s = 0; s < 6; ++s)
            if (std::strcmp(argv[a], STYLE_NAMES[s]) == 0) styles.push_back(s);
    if (styles.empty()) styles = {MORVEK_UPPER, MORVEK_CAPITAL};
    // Upper case is always timed, first, for the ratios of the other styles.
    styles.push_back(MORVEK_UPPER);
    std::sort(styles.begin(), styles.end());
    styles.erase(std::unique(styles.begin(), styles.end()), styles.end());

    const std::size_t slots = styles.size() * MODE_COUNT;
    std::vector<std::vector<double>> times(slots);
    for (int r = 0; r <= rounds; ++r) {  // round 0 warms up
        for (std::size_t k = 0; k < slots; ++k) {
            const std::size_t i = r % 2 ? slots - 1 - k : k;
            if (only != nullptr && std::strstr(MODES[i % MODE_COUNT].name, only) == nullptr && i % MODE_COUNT != 0)
                continue;
            const double s = seconds(MODES[i % MODE_COUNT], t, styles[i / MODE_COUNT]);
            if (r > 0) times[i].push_back(s);
        }
    }
    const double mb = static_cast<double>(t.bytes.size()) / 1e6;
    std::printf("%s, %s%s, %.1f MB, %d rounds (medians)\n", argv[arg], argv[arg + 1], flags ? ", DOS text" : "", mb,
                rounds);
    std::printf("%-14s %-34s %9s %8s %10s %10s\n", "style", "mode", "ms", "MB/s", "to whole", "to upper");
    for (std::size_t si = 0; si < styles.size(); ++si)
        for (int m = 0; m < MODE_COUNT; ++m) {
            const std::vector<double>& v = times[si * MODE_COUNT + m];
            if (v.empty()) continue;
            const std::vector<double>& w = times[si * MODE_COUNT];
            // The wide capitals against wide upper case where it is timed.
            std::size_t twin = 0;
            for (std::size_t o = 0; o < styles.size(); ++o)
                if (styles[si] == MORVEK_WIDE_CAPITAL && styles[o] == MORVEK_WIDE_UPPER) twin = o;
            const std::vector<double>& u = times[twin * MODE_COUNT + m];
            std::vector<double> to_whole, to_upper;
            for (int r = 0; r < rounds; ++r) {
                to_whole.push_back(v[r] / w[r]);
                to_upper.push_back(v[r] / u[r]);
            }
            char upper[16] = "";
            if (styles[si] != MORVEK_UPPER && styles[si] != MORVEK_WIDE_UPPER)
                std::snprintf(upper, sizeof upper, "%.2f", median(to_upper));
            std::printf("%-14s %-34s %9.1f %8.0f %10.2f %10s\n", STYLE_NAMES[styles[si]], MODES[m].name,
                        median(v) * 1e3, mb / median(v), median(to_whole), upper);
        }
    return 0;
}
