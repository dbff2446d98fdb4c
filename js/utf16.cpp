// JavaScript strings through a UTF-8 stream of the library: the package
// writes a string's UTF-16 code units into the module's memory and reads
// them back the same way, which in node costs a copy, where encoding to
// UTF-8 and decoding from it in JavaScript cost more than the conversion.
// The units go to UTF-8 here and the output comes back, in pieces through
// fixed buffers; a lone surrogate becomes U+FFFD, as TextEncoder makes it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "morvek.h"
#ifdef __wasm_simd128__
#include <wasm_simd128.h>
#endif

namespace morvek {

// Units per piece through the stream, and the UTF-8 buffers of a piece:
// three bytes at most for a unit, the stream's bound for its output.
constexpr std::size_t UNITS = 1 << 14;
constexpr std::size_t UTF8_IN = 3 * UNITS;
constexpr std::size_t UTF8_OUT = 4 * UTF8_IN + 64 + 4;

unsigned char utf8_in[UTF8_IN + 32];
unsigned char utf8_out[UTF8_OUT];

constexpr bool high_surrogate(unsigned u) { return u >= 0xd800 && u <= 0xdbff; }
constexpr bool low_surrogate(unsigned u) { return u >= 0xdc00 && u <= 0xdfff; }

// One code point from in[i] on; returns the units it took.
inline std::size_t encode_one(const char16_t* in, std::size_t i, std::size_t n, unsigned char*& o) {
    unsigned u = in[i];
    if (u < 0x80) {
        *o++ = static_cast<unsigned char>(u);
        return 1;
    }
    if (u < 0x800) {
        *o++ = static_cast<unsigned char>(0xc0 | u >> 6);
        *o++ = static_cast<unsigned char>(0x80 | (u & 0x3f));
        return 1;
    }
    if (high_surrogate(u) && i + 1 < n && low_surrogate(in[i + 1])) {
        const unsigned c = 0x10000 + ((u - 0xd800) << 10) + (in[i + 1] - 0xdc00);
        *o++ = static_cast<unsigned char>(0xf0 | c >> 18);
        *o++ = static_cast<unsigned char>(0x80 | (c >> 12 & 0x3f));
        *o++ = static_cast<unsigned char>(0x80 | (c >> 6 & 0x3f));
        *o++ = static_cast<unsigned char>(0x80 | (c & 0x3f));
        return 2;
    }
    if (high_surrogate(u) || low_surrogate(u)) u = 0xfffd;
    *o++ = static_cast<unsigned char>(0xe0 | u >> 12);
    *o++ = static_cast<unsigned char>(0x80 | (u >> 6 & 0x3f));
    *o++ = static_cast<unsigned char>(0x80 | (u & 0x3f));
    return 1;
}

#ifdef __wasm_simd128__
// Eight units that are each ASCII or of three bytes in UTF-8, as the bytes
// of the vectors [first bytes | second bytes] and [third bytes], gathered by
// one shuffle for each set of ASCII units (bit k: unit k is ASCII).
struct utf8_gather {
    unsigned char index[32];
    unsigned char size;
};

constexpr std::array<utf8_gather, 256> make_utf8_gathers() {
    std::array<utf8_gather, 256> table{};
    for (unsigned ascii = 0; ascii < 256; ascii++) {
        utf8_gather& g = table[ascii];
        unsigned at = 0;
        for (unsigned k = 0; k < 8; k++) {
            g.index[at++] = static_cast<unsigned char>(k);
            if (ascii >> k & 1) continue;
            g.index[at++] = static_cast<unsigned char>(8 + k);
            g.index[at++] = static_cast<unsigned char>(16 + k);
        }
        g.size = static_cast<unsigned char>(at);
        // Past the end: an index of neither vector gives 0.
        while (at < 32) g.index[at++] = 0x80;
    }
    return table;
}
constexpr auto UTF8_GATHERS = make_utf8_gathers();
static_assert(UTF8_GATHERS[0].size == 24 && UTF8_GATHERS[255].size == 8 && UTF8_GATHERS[1].size == 22);

// The bytes at index of [a | c]: swizzle gives 0 for an index of 16 and up,
// so each vector fills the places of its own indices.
inline v128_t gather(v128_t a, v128_t c, v128_t index) {
    return wasm_v128_or(wasm_i8x16_swizzle(a, index),
                        wasm_i8x16_swizzle(c, wasm_i8x16_sub(index, wasm_i8x16_splat(16))));
}
#endif

// May write up to 24 bytes past its output (utf8_in has room for them).
std::size_t to_utf8(const char16_t* in, std::size_t n, unsigned char* out) {
    unsigned char* o = out;
    std::size_t i = 0;
#ifdef __wasm_simd128__
    while (i + 8 <= n) {
        const v128_t v = wasm_v128_load(in + i);
        const v128_t ascii = wasm_u16x8_lt(v, wasm_i16x8_splat(0x80));
        const unsigned ascii_bits = wasm_i16x8_bitmask(ascii);
        // Two bytes (below U+0800) or a surrogate: one unit at a time.
        const v128_t two = wasm_v128_andnot(wasm_u16x8_lt(v, wasm_i16x8_splat(0x800)), ascii);
        const v128_t surrogate = wasm_i16x8_eq(wasm_v128_and(v, wasm_i16x8_splat(static_cast<short>(0xf800))),
                                               wasm_i16x8_splat(static_cast<short>(0xd800)));
        if (wasm_v128_any_true(wasm_v128_or(two, surrogate))) {
            const std::size_t block = i + 8;
            while (i < block) i += encode_one(in, i, n, o);
            continue;
        }
        const v128_t lead = wasm_v128_or(wasm_u16x8_shr(v, 12), wasm_i16x8_splat(0xe0));
        const v128_t first = wasm_v128_bitselect(v, lead, ascii);
        const v128_t second =
            wasm_v128_or(wasm_v128_and(wasm_u16x8_shr(v, 6), wasm_i16x8_splat(0x3f)), wasm_i16x8_splat(0x80));
        const v128_t third = wasm_v128_or(wasm_v128_and(v, wasm_i16x8_splat(0x3f)), wasm_i16x8_splat(0x80));
        const v128_t a = wasm_u8x16_narrow_i16x8(first, second);
        const v128_t c = wasm_u8x16_narrow_i16x8(third, third);
        const utf8_gather& g = UTF8_GATHERS[ascii_bits];
        wasm_v128_store(o, gather(a, c, wasm_v128_load(g.index)));
        wasm_v128_store(o + 16, gather(a, c, wasm_v128_load(g.index + 16)));
        o += g.size;
        i += 8;
    }
#endif
    while (i < n) i += encode_one(in, i, n, o);
    return static_cast<std::size_t>(o - out);
}

#ifdef __wasm_simd128__
// The code points of ASCII and three-byte codes that start in the first 8
// of 16 bytes, by where codes start in the first 9 (bit k: byte k is not a
// continuation byte): the place of each first byte, for a shuffle into the
// low byte of a unit (0x80 gives 0 in the high byte), and the bytes taken.
// Codes of two or four bytes take the scalar way.
struct utf16_gather {
    unsigned char index[16];
    unsigned char units;
    unsigned char bytes;
};

constexpr std::array<utf16_gather, 512> make_utf16_gathers() {
    std::array<utf16_gather, 512> table{};
    for (unsigned starts = 0; starts < 512; starts++) {
        utf16_gather& g = table[starts];
        unsigned units = 0;
        unsigned at = 0;
        // A code is one byte where the next starts after it, three where
        // the next two continue it (the ninth byte, at 8, is seen only as
        // the start of the next code).
        while (at < 8 && (starts >> at & 1)) {
            const bool one = starts >> (at + 1) & 1;
            const bool three = !one && !(starts >> (at + 2) & 1) && (at + 3 > 8 || (starts >> (at + 3) & 1));
            if (!one && !three) break;
            g.index[2 * units] = static_cast<unsigned char>(at);
            g.index[2 * units + 1] = 0x80;
            units++;
            at += one ? 1 : 3;
        }
        for (unsigned k = units; k < 8; k++) g.index[2 * k] = g.index[2 * k + 1] = 0x80;
        g.units = static_cast<unsigned char>(units);
        g.bytes = static_cast<unsigned char>(at);
    }
    return table;
}
constexpr auto UTF16_GATHERS = make_utf16_gathers();
static_assert(UTF16_GATHERS[0x1ff].units == 8 && UTF16_GATHERS[0x1ff].bytes == 8);
static_assert(UTF16_GATHERS[0b1001001].units == 3 && UTF16_GATHERS[0b1001001].bytes == 9);
static_assert(UTF16_GATHERS[0b110].units == 0);
#endif

// The units of the whole code points in in; returns the bytes it took. The
// stream may stop its output inside a code, whose rest comes with the next;
// a malformed byte, which it does not write, would become U+FFFD. May write
// up to 8 units past its output.
std::size_t to_utf16(const unsigned char* in, std::size_t n, char16_t*& o) {
    std::size_t i = 0;
    while (i < n) {
#ifdef __wasm_simd128__
        if (i + 16 <= n) {
            const v128_t v = wasm_v128_load(in + i);
            if (!wasm_i8x16_bitmask(v)) {
                wasm_v128_store(o, wasm_u16x8_extend_low_u8x16(v));
                wasm_v128_store(o + 8, wasm_u16x8_extend_high_u8x16(v));
                o += 16;
                i += 16;
                continue;
            }
            const v128_t top2 = wasm_v128_and(v, wasm_i8x16_splat(static_cast<char>(0xc0)));
            const v128_t top4 = wasm_v128_and(v, wasm_i8x16_splat(static_cast<char>(0xf0)));
            // First bytes of two- and four-byte codes: C0 to DF, F0 and up.
            const v128_t other = wasm_v128_andnot(wasm_i8x16_eq(top2, wasm_i8x16_splat(static_cast<char>(0xc0))),
                                                  wasm_i8x16_eq(top4, wasm_i8x16_splat(static_cast<char>(0xe0))));
            const v128_t continuation = wasm_i8x16_eq(top2, wasm_i8x16_splat(static_cast<char>(0x80)));
            const unsigned starts = ~wasm_i8x16_bitmask(continuation) & 0x1ff;
            const utf16_gather& g = UTF16_GATHERS[starts];
            if (!wasm_i8x16_bitmask(other) && g.units > 0) {
                const v128_t index = wasm_v128_load(g.index);
                const v128_t first = wasm_i8x16_swizzle(v, index);
                const v128_t second = wasm_i8x16_swizzle(v, wasm_i16x8_add(index, wasm_i16x8_splat(1)));
                const v128_t third = wasm_i8x16_swizzle(v, wasm_i16x8_add(index, wasm_i16x8_splat(2)));
                const v128_t three = wasm_v128_or(
                    wasm_v128_or(wasm_i16x8_shl(wasm_v128_and(first, wasm_i16x8_splat(0x0f)), 12),
                                 wasm_i16x8_shl(wasm_v128_and(second, wasm_i16x8_splat(0x3f)), 6)),
                    wasm_v128_and(third, wasm_i16x8_splat(0x3f)));
                const v128_t ascii = wasm_u16x8_lt(first, wasm_i16x8_splat(0x80));
                wasm_v128_store(o, wasm_v128_bitselect(first, three, ascii));
                o += g.units;
                i += g.bytes;
                continue;
            }
        }
#endif
        const unsigned b = in[i];
        const std::size_t length = b < 0x80 ? 1 : b < 0xc0 ? 0 : b < 0xe0 ? 2 : b < 0xf0 ? 3 : b < 0xf8 ? 4 : 0;
        if (length == 0) {
            *o++ = 0xfffd;
            i += 1;
            continue;
        }
        if (n - i < length) break;
        if (length == 1) {
            *o++ = static_cast<char16_t>(b);
        } else if (length == 3) {
            *o++ = static_cast<char16_t>((b & 0x0f) << 12 | (in[i + 1] & 0x3f) << 6 | (in[i + 2] & 0x3f));
        } else if (length == 2) {
            *o++ = static_cast<char16_t>((b & 0x1f) << 6 | (in[i + 1] & 0x3f));
        } else {
            const unsigned c = ((b & 0x07) << 18 | (in[i + 1] & 0x3f) << 12 | (in[i + 2] & 0x3f) << 6 |
                                (in[i + 3] & 0x3f)) - 0x10000;
            *o++ = static_cast<char16_t>(0xd800 + (c >> 10 & 0x3ff));
            *o++ = static_cast<char16_t>(0xdc00 + (c & 0x3ff));
        }
        i += length;
    }
    return i;
}

}  // namespace morvek

// A UTF-8 stream and the first bytes of a code whose rest it has not yet
// written.
struct morvek_js_text {
    morvek_stream* stream;
    unsigned char cut[4];
    std::size_t cut_size;
};

namespace morvek {

// Where a piece's output goes: after the cut code that the last piece left,
// put back at the start of utf8_out.
unsigned char* after_cut(const morvek_js_text* t) {
    for (std::size_t k = 0; k < t->cut_size; k++) utf8_out[k] = t->cut[k];
    return utf8_out + t->cut_size;
}

// The units of a piece's output, written at after_cut; keeps the code that
// this one cuts.
void take_output(morvek_js_text* t, std::size_t written, char16_t*& o) {
    const std::size_t all = t->cut_size + written;
    const std::size_t used = to_utf16(utf8_out, all, o);
    t->cut_size = all - used;
    for (std::size_t k = 0; k < t->cut_size; k++) t->cut[k] = utf8_out[used + k];
}

}  // namespace morvek

extern "C" {

MORVEK_API morvek_js_text* morvek_js_text_new(int style) {
    morvek_stream* s = morvek_stream_new(style, MORVEK_UTF8, 0);
    if (s == nullptr) return nullptr;
    auto* t = static_cast<morvek_js_text*>(std::malloc(sizeof(morvek_js_text)));
    if (t == nullptr) {
        morvek_stream_free(s);
        return nullptr;
    }
    *t = {s, {}, 0};
    return t;
}

MORVEK_API void morvek_js_text_free(morvek_js_text* t) {
    if (t == nullptr) return;
    morvek_stream_free(t->stream);
    std::free(t);
}

// The room that morvek_js_text_convert needs for n units: the stream's
// bound on their UTF-8 (a unit for a byte), a cut code's units, and the 8
// that a vector store may write past the output.
MORVEK_API std::size_t morvek_js_text_bound(std::size_t n) {
    return n > SIZE_MAX / 3 - 16 ? SIZE_MAX : morvek_bound(3 * n, MORVEK_UTF8, 0) + 4 + 8;
}

// Converts n units into out; with end nonzero they end the text, and t
// starts a new one. A high surrogate at the end of n is taken alone unless
// the caller holds it for the next call. Returns the units written, or
// MORVEK_ERROR_ROOM (nothing done) where room is below the bound.
MORVEK_API std::ptrdiff_t morvek_js_text_convert(morvek_js_text* t, const char16_t* in, std::size_t n,
                                                 char16_t* out, std::size_t room, int end) {
    using namespace morvek;
    if (t == nullptr || (in == nullptr && n > 0) || out == nullptr) return MORVEK_ERROR_ARGUMENT;
    if (room < morvek_js_text_bound(n)) return MORVEK_ERROR_ROOM;
    char16_t* o = out;
    std::size_t at = 0;
    while (at < n) {
        std::size_t take = n - at < UNITS ? n - at : UNITS;
        // A pair stays in one piece.
        if (at + take < n && high_surrogate(in[at + take - 1])) take--;
        const std::size_t bytes = to_utf8(in + at, take, utf8_in);
        const std::ptrdiff_t r = morvek_stream_feed(t->stream, utf8_in, bytes, after_cut(t), UTF8_OUT - t->cut_size);
        if (r < 0) return r;
        take_output(t, static_cast<std::size_t>(r), o);
        at += take;
    }
    if (end) {
        const std::ptrdiff_t r = morvek_stream_finish(t->stream, after_cut(t), UTF8_OUT - t->cut_size);
        if (r < 0) return r;
        take_output(t, static_cast<std::size_t>(r), o);
        // Nothing is cut at the end of a text that came from whole code
        // points; were a byte left, it would be malformed.
        for (std::size_t k = 0; k < t->cut_size; k++) *o++ = 0xfffd;
        t->cut_size = 0;
    }
    return o - out;
}

// A whole text of at most 16,384 units (a piece of the glue's) at once,
// without a stream; as morvek_js_text_convert otherwise, and
// MORVEK_ERROR_ARGUMENT for a longer text.
MORVEK_API std::ptrdiff_t morvek_js_romanize(int style, const char16_t* in, std::size_t n, char16_t* out,
                                             std::size_t room) {
    using namespace morvek;
    if ((in == nullptr && n > 0) || out == nullptr || n > UNITS) return MORVEK_ERROR_ARGUMENT;
    if (room < morvek_js_text_bound(n)) return MORVEK_ERROR_ROOM;
    const std::size_t bytes = to_utf8(in, n, utf8_in);
    const std::ptrdiff_t r = morvek_convert(utf8_in, bytes, utf8_out, UTF8_OUT, style, MORVEK_UTF8, 0);
    if (r < 0) return r;
    char16_t* o = out;
    const std::size_t used = to_utf16(utf8_out, static_cast<std::size_t>(r), o);
    for (std::size_t k = used; k < static_cast<std::size_t>(r); k++) *o++ = 0xfffd;
    return o - out;
}
}
