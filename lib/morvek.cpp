// The C API (include/morvek.h) over the transform.
#include "morvek.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "converter/transform.h"

struct morvek_stream {
    transform_state state;
    // The bytes of a code that the last piece cut, taken with the next.
    unsigned char untaken[UNTAKEN_MOST];
    std::size_t untaken_len;
};

namespace {

// Held letters and the untaken bytes of a cut code, four times over, come
// on top of four output bytes for each input byte.
constexpr std::size_t BOUND_EXTRA = 32;
static_assert(HELD_CAPACITY + 4 * UNTAKEN_MOST <= BOUND_EXTRA);

bool valid_encoding(int encoding, unsigned flags) {
    return (encoding == MORVEK_SHIFT_JIS || encoding == MORVEK_UTF8) && (flags & ~MORVEK_DOS_TEXT) == 0;
}

bool valid(int style, int encoding, unsigned flags) {
    return style >= MORVEK_UPPER && style <= MORVEK_WIDE_CAPITAL && valid_encoding(encoding, flags);
}

constexpr bool same(int api, int internal) { return api == internal; }
static_assert(same(MORVEK_UPPER, STYLE_UPPER) && same(MORVEK_LOWER, STYLE_LOWER) &&
              same(MORVEK_CAPITAL, STYLE_CAPITAL) && same(MORVEK_WIDE_LOWER, STYLE_WIDE_LOWER) &&
              same(MORVEK_WIDE_UPPER, STYLE_WIDE_UPPER) && same(MORVEK_WIDE_CAPITAL, STYLE_WIDE_CAPITAL));
static_assert(same(MORVEK_SHIFT_JIS, ENCODING_SHIFT_JIS) && same(MORVEK_UTF8, ENCODING_UTF8));

void start(transform_state* t, int style, int encoding, unsigned flags) {
    start_transform(t, static_cast<letter_style>(style), static_cast<text_encoding>(encoding),
                    (flags & MORVEK_DOS_TEXT) != 0);
}

const unsigned char* bytes(const void* p) { return static_cast<const unsigned char*>(p); }
unsigned char* bytes(void* p) { return static_cast<unsigned char*>(p); }

}  // namespace

const char* morvek_version(void) { return "1.2.0"; }

std::size_t morvek_bound(std::size_t in_size, int encoding, unsigned flags) {
    if (!valid_encoding(encoding, flags)) return 0;
    if (in_size > (SIZE_MAX - BOUND_EXTRA) / 4) return SIZE_MAX;
    return 4 * in_size + BOUND_EXTRA;
}

std::ptrdiff_t morvek_convert(const void* in, std::size_t in_size, void* out, std::size_t out_size, int style,
                              int encoding, unsigned flags) {
    if (!valid(style, encoding, flags) || (in == nullptr && in_size > 0) || (out == nullptr && out_size > 0))
        return MORVEK_ERROR_ARGUMENT;
    transform_state t;
    start(&t, style, encoding, flags);
    const transform_result r = transform(&t, bytes(in), in_size, bytes(out), out_size, true);
    if (r.taken < in_size) return MORVEK_ERROR_ROOM;
    return static_cast<std::ptrdiff_t>(r.written);
}

morvek_stream* morvek_stream_new(int style, int encoding, unsigned flags) {
    if (!valid(style, encoding, flags)) return nullptr;
    auto* s = static_cast<morvek_stream*>(std::malloc(sizeof(morvek_stream)));
    if (s == nullptr) return nullptr;
    start(&s->state, style, encoding, flags);
    s->untaken_len = 0;
    return s;
}

std::ptrdiff_t morvek_stream_feed(morvek_stream* s, const void* in, std::size_t in_size, void* out,
                                  std::size_t out_size) {
    if (s == nullptr || (in == nullptr && in_size > 0) || (out == nullptr && out_size > 0))
        return MORVEK_ERROR_ARGUMENT;
    if (out_size < morvek_bound(in_size, s->state.encoding, s->state.dos_text ? MORVEK_DOS_TEXT : 0))
        return MORVEK_ERROR_ROOM;
    const unsigned char* p = bytes(in);
    std::size_t left = in_size;
    std::size_t written = 0;
    if (s->untaken_len > 0 && left > 0) {
        // The cut code with the bytes after it: a code has at most five raw
        // bytes, so these complete it unless the piece is shorter.
        unsigned char joined[UNTAKEN_MOST + 12];
        const std::size_t k = left < sizeof joined - s->untaken_len ? left : sizeof joined - s->untaken_len;
        std::memcpy(joined, s->untaken, s->untaken_len);
        std::memcpy(joined + s->untaken_len, p, k);
        const std::size_t n = s->untaken_len + k;
        const transform_result r = transform(&s->state, joined, n, bytes(out), out_size, false);
        written = r.written;
        if (r.taken >= s->untaken_len) {
            p += r.taken - s->untaken_len;
            left -= r.taken - s->untaken_len;
            s->untaken_len = 0;
        } else {
            std::memmove(s->untaken, joined + r.taken, n - r.taken);
            s->untaken_len = n - r.taken;
            p += k;
            left -= k;
        }
    }
    if (left > 0) {
        const transform_result r = transform(&s->state, p, left, bytes(out) + written, out_size - written, false);
        written += r.written;
        std::memcpy(s->untaken, p + r.taken, left - r.taken);
        s->untaken_len = left - r.taken;
    }
    return static_cast<std::ptrdiff_t>(written);
}

std::ptrdiff_t morvek_stream_finish(morvek_stream* s, void* out, std::size_t out_size) {
    if (s == nullptr || (out == nullptr && out_size > 0)) return MORVEK_ERROR_ARGUMENT;
    unsigned char rest[64];
    static_assert(sizeof rest >= BOUND_EXTRA);
    transform_state t = s->state;
    const transform_result r = transform(&t, s->untaken, s->untaken_len, rest, sizeof rest, true);
    if (r.written > out_size) return MORVEK_ERROR_ROOM;
    if (r.written > 0) std::memcpy(out, rest, r.written);
    start_transform(&s->state, s->state.style, s->state.encoding, s->state.dos_text);
    s->untaken_len = 0;
    return static_cast<std::ptrdiff_t>(r.written);
}

void morvek_stream_free(morvek_stream* s) { std::free(s); }
