// The C API (include/morvek.h) over the transform. Every call goes through
// one stream: morvek_convert and morvek_output_size on one in their stack
// frame, the old feed and finish on the caller's.
#include "morvek.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "converter/transform.h"

namespace morvek {
namespace {

// Output made where the caller's output capacity ran short, handed out on
// later calls.
constexpr std::size_t WAITING_CAPACITY = 256;
// Below this much capacity the transform writes into the waiting buffer, so
// that a letter can be handed out in part: any code's output fits in it.
constexpr std::size_t DIRECT_LEAST = 64;
// A cut code is joined with this many of the bytes after it, so that a
// small piece takes one step of the transform.
constexpr std::size_t JOIN = 192;

}  // namespace
}  // namespace morvek

struct morvek_stream {
    morvek::transform_state state;
    // The raw bytes of a code that the last piece cut, consumed with the next.
    std::uint8_t cut_len;
    std::uint16_t waiting_at;
    std::uint16_t waiting_len;
    unsigned char cut[morvek::CUT_CODE_MOST];
    unsigned char waiting[morvek::WAITING_CAPACITY];
};

namespace morvek {
namespace {

// Held letters and the bytes of a cut code, four times over, come
// on top of four output bytes for each input byte.
constexpr std::size_t BOUND_EXTRA = 32;
static_assert(HELD_CAPACITY + 4 * CUT_CODE_MOST <= BOUND_EXTRA);
static_assert(WAITING_CAPACITY > DIRECT_LEAST + HELD_CAPACITY + 4 * CUT_CODE_MOST);

bool valid_encoding(int encoding, unsigned flags) {
    return (encoding == MORVEK_SHIFT_JIS || encoding == MORVEK_UTF8) && (flags & ~MORVEK_DOS_TEXT) == 0;
}

bool valid(int style, int encoding, unsigned flags) {
    return style >= MORVEK_UPPER && style <= MORVEK_WIDE_CAPITAL && valid_encoding(encoding, flags);
}

// A buffer of `size` bytes at `p`: none (NULL) only with size 0, and never
// reaching past the end of the address space.
bool valid_buffer(const void* p, std::size_t size) {
    return size == 0 || (p != nullptr && size <= UINTPTR_MAX - reinterpret_cast<std::uintptr_t>(p));
}

constexpr bool same(int api, int internal) { return api == internal; }
static_assert(same(MORVEK_UPPER, STYLE_UPPER) && same(MORVEK_LOWER, STYLE_LOWER) &&
              same(MORVEK_CAPITAL, STYLE_CAPITAL) && same(MORVEK_WIDE_LOWER, STYLE_WIDE_LOWER) &&
              same(MORVEK_WIDE_UPPER, STYLE_WIDE_UPPER) && same(MORVEK_WIDE_CAPITAL, STYLE_WIDE_CAPITAL));
static_assert(same(MORVEK_SHIFT_JIS, ENCODING_SHIFT_JIS) && same(MORVEK_UTF8, ENCODING_UTF8));

void start(morvek_stream* s, int style, int encoding, unsigned flags) {
    start_transform(&s->state, static_cast<letter_style>(style), static_cast<text_encoding>(encoding),
                    (flags & MORVEK_DOS_TEXT) != 0);
    s->cut_len = 0;
    s->waiting_at = s->waiting_len = 0;
}

void start_over(morvek_stream* s) {
    start(s, s->state.style, s->state.encoding, s->state.dos_text ? MORVEK_DOS_TEXT : 0);
}

const unsigned char* bytes(const void* p) { return static_cast<const unsigned char*>(p); }
unsigned char* bytes(void* p) { return static_cast<unsigned char*>(p); }

std::size_t at_most(std::size_t n, std::size_t most) { return n < most ? n : most; }

// A step of the transform on the bytes of a cut code and the `left` after them,
// into `capacity` bytes at `dst`: how many of `src` it consumed, and how many
// bytes it wrote. A code that the input cuts is kept whole in `cut`.
transform_result convert_piece(morvek_stream* s, const unsigned char* src, std::size_t left, unsigned char* dst,
                               std::size_t capacity, bool end) {
    // Sizes the pass can take the difference of.
    constexpr std::size_t MOST = PTRDIFF_MAX / 2;
    capacity = at_most(capacity, MOST);
    const std::size_t u = s->cut_len;
    const std::size_t k = u == 0 ? at_most(left, MOST) : at_most(left, JOIN);
    const bool all = k == left;
    unsigned char joined[CUT_CODE_MOST + JOIN];
    const unsigned char* from = src;
    if (u > 0) {
        std::memcpy(joined, s->cut, u);
        if (k > 0) std::memcpy(joined + u, src, k);
        from = joined;
    }
    const std::size_t n = u + k;
    const transform_result r = transform(&s->state, from, n, dst, capacity, end && all);
    const std::size_t rest = n - r.consumed;
    if (all && !end && rest > 0 && rest <= CUT_CODE_MOST) {
        // The code the input cuts (or one the capacity did not fit, which the
        // next step takes the same way).
        std::memmove(s->cut, from + r.consumed, rest);
        s->cut_len = static_cast<std::uint8_t>(rest);
        return {k, r.written};
    }
    if (r.consumed >= u) {
        s->cut_len = 0;
        return {r.consumed - u, r.written};
    }
    // The output capacity ran short within the cut code's bytes.
    std::memmove(s->cut, s->cut + r.consumed, u - r.consumed);
    s->cut_len = static_cast<std::uint8_t>(u - r.consumed);
    return {0, r.written};
}

int stream_convert(morvek_stream* s, morvek_in* in, morvek_out* out, bool end) {
    const unsigned char* const src = bytes(in->src);
    unsigned char* const dst = bytes(out->dst);
    for (;;) {
        if (s->waiting_at < s->waiting_len) {
            const std::size_t n = at_most(s->waiting_len - s->waiting_at, out->size - out->pos);
            if (n > 0) std::memcpy(dst + out->pos, s->waiting + s->waiting_at, n);
            out->pos += n;
            s->waiting_at = static_cast<std::uint16_t>(s->waiting_at + n);
            if (s->waiting_at < s->waiting_len) return MORVEK_MORE_OUTPUT;
            s->waiting_at = s->waiting_len = 0;
        }
        const std::size_t left = in->size - in->pos;
        if (left == 0 && (!end || (s->cut_len == 0 && s->state.held_len == 0))) {
            if (end) start_over(s);
            return 0;
        }
        const std::size_t capacity = out->size - out->pos;
        if (capacity >= DIRECT_LEAST) {
            const transform_result r = convert_piece(s, src + in->pos, left, dst + out->pos, capacity, end);
            in->pos += r.consumed;
            out->pos += r.written;
            if (r.consumed > 0 || r.written > 0) continue;
        }
        // Too little capacity for what comes next: it waits, and what fits of
        // it is handed out now.
        const transform_result r = convert_piece(s, src + in->pos, left, s->waiting, WAITING_CAPACITY, end);
        in->pos += r.consumed;
        s->waiting_at = 0;
        s->waiting_len = static_cast<std::uint16_t>(r.written);
    }
}

std::size_t waiting(const morvek_stream* s) { return static_cast<std::size_t>(s->waiting_len - s->waiting_at); }

}  // namespace
}  // namespace morvek

using namespace morvek;

const char* morvek_version(void) { return MORVEK_VERSION_STRING; }

const char* morvek_error_name(std::ptrdiff_t code) {
    switch (code) {
    case MORVEK_ERROR_ARGUMENT: return "invalid argument";
    case MORVEK_ERROR_ROOM: return "output buffer too small";
    default: return code >= 0 ? "no error" : "unknown error";
    }
}

std::size_t morvek_bound(std::size_t in_size, int encoding, unsigned flags) {
    if (!valid_encoding(encoding, flags)) return 0;
    if (in_size > (SIZE_MAX - BOUND_EXTRA) / 4) return SIZE_MAX;
    return 4 * in_size + BOUND_EXTRA;
}

std::ptrdiff_t morvek_convert(const void* in, std::size_t in_size, void* out, std::size_t out_size, int style,
                              int encoding, unsigned flags) {
    if (!valid(style, encoding, flags) || !valid_buffer(in, in_size) || !valid_buffer(out, out_size))
        return MORVEK_ERROR_ARGUMENT;
    morvek_stream s;
    start(&s, style, encoding, flags);
    // One step of the transform converts all of a text whose output has
    // capacity to spare; the stream goes on from there where the capacity runs
    // short, in the waiting buffer.
    constexpr std::size_t MOST = PTRDIFF_MAX / 2;
    const transform_result r = transform(&s.state, bytes(in), at_most(in_size, MOST), bytes(out),
                                         at_most(out_size, MOST), in_size <= MOST);
    if (r.consumed == in_size) return static_cast<std::ptrdiff_t>(r.written);
    morvek_in i = {in, in_size, r.consumed};
    morvek_out o = {out, out_size, r.written};
    if (stream_convert(&s, &i, &o, true) != 0) return MORVEK_ERROR_ROOM;
    return static_cast<std::ptrdiff_t>(o.pos);
}

std::ptrdiff_t morvek_output_size(const void* in, std::size_t in_size, int style, int encoding, unsigned flags) {
    if (!valid(style, encoding, flags) || !valid_buffer(in, in_size)) return MORVEK_ERROR_ARGUMENT;
    morvek_stream s;
    start(&s, style, encoding, flags);
    // The output goes into one buffer over and over, which stays in the
    // cache.
    unsigned char scratch[16 * 1024];
    morvek_in i = {in, in_size, 0};
    std::size_t total = 0;
    for (;;) {
        morvek_out o = {scratch, sizeof scratch, 0};
        const int r = stream_convert(&s, &i, &o, true);
        total += o.pos;
        if (r == 0) break;
    }
    if (total > PTRDIFF_MAX) return MORVEK_ERROR_ROOM;
    return static_cast<std::ptrdiff_t>(total);
}

morvek_stream* morvek_stream_new(int style, int encoding, unsigned flags) {
    if (!valid(style, encoding, flags)) return nullptr;
    auto* s = static_cast<morvek_stream*>(std::malloc(sizeof(morvek_stream)));
    if (s == nullptr) return nullptr;
    start(s, style, encoding, flags);
    return s;
}

int morvek_stream_convert(morvek_stream* s, morvek_in* in, morvek_out* out, int end) {
    if (s == nullptr || in == nullptr || out == nullptr || in->pos > in->size || out->pos > out->size ||
        !valid_buffer(in->src, in->size) || !valid_buffer(out->dst, out->size))
        return MORVEK_ERROR_ARGUMENT;
    return stream_convert(s, in, out, end != 0);
}

std::ptrdiff_t morvek_stream_feed(morvek_stream* s, const void* in, std::size_t in_size, void* out,
                                  std::size_t out_size) {
    if (s == nullptr || !valid_buffer(in, in_size) || !valid_buffer(out, out_size)) return MORVEK_ERROR_ARGUMENT;
    const std::size_t need = morvek_bound(in_size, s->state.encoding, s->state.dos_text ? MORVEK_DOS_TEXT : 0);
    if (need == SIZE_MAX || out_size < need || out_size - need < waiting(s)) return MORVEK_ERROR_ROOM;
    morvek_in i = {in, in_size, 0};
    morvek_out o = {out, out_size, 0};
    // With capacity of the bound everything fits: this returns 0.
    stream_convert(s, &i, &o, false);
    return static_cast<std::ptrdiff_t>(o.pos);
}

std::ptrdiff_t morvek_stream_finish(morvek_stream* s, void* out, std::size_t out_size) {
    if (s == nullptr || !valid_buffer(out, out_size)) return MORVEK_ERROR_ARGUMENT;
    // The rest into a buffer of its own first: where it does not fit, the
    // stream stays as it was.
    morvek_stream after = *s;
    unsigned char rest[WAITING_CAPACITY + BOUND_EXTRA];
    morvek_in i = {nullptr, 0, 0};
    morvek_out o = {rest, sizeof rest, 0};
    stream_convert(&after, &i, &o, true);
    if (o.pos > out_size) return MORVEK_ERROR_ROOM;
    if (o.pos > 0) std::memcpy(out, rest, o.pos);
    *s = after;
    return static_cast<std::ptrdiff_t>(o.pos);
}

int morvek_stream_ended(const morvek_stream* s) { return s != nullptr && s->state.ended; }

void morvek_stream_reset(morvek_stream* s) {
    if (s != nullptr) start_over(s);
}

void morvek_stream_free(morvek_stream* s) { std::free(s); }
