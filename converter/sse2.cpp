// The pass with SSE2, which every x86-64 processor has: the generic steps
// over 16-byte vectors. SSE2 has no byte shuffle, so its Shift-JIS steps
// compare for the classes of bytes.
#include <emmintrin.h>

#include "converter/generic/dependencies.h"

namespace morvek::sse2 {

// Wraps SSE2 intrinsics in the small set of byte-vector operations that the generic headers
// included below are built on. Those headers are included inside this namespace, after the
// definitions, so their code binds to this bytes type and these functions. Comparisons yield 0xFF
// or 0x00 in each byte, which select and andnot use as masks and bits packs into an integer.
// transform then runs the pass with vector_steps.
struct bytes {
    __m128i v;
};

constexpr int LANES = 16;
// No lookup16 is defined here, so generic code may call it only where this is true.
constexpr bool HAS_NIBBLE_LOOKUP = false;

// No alignment is needed, but all 16 bytes from p must be readable.
[[gnu::always_inline]] inline bytes load(const unsigned char* p) {
    return {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))};
}
[[gnu::always_inline]] inline void store(unsigned char* p, bytes v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v.v);
}
[[gnu::always_inline]] inline bytes splat(unsigned char b) { return {_mm_set1_epi8(static_cast<char>(b))}; }
[[gnu::always_inline]] inline bytes operator&(bytes a, bytes b) { return {_mm_and_si128(a.v, b.v)}; }
[[gnu::always_inline]] inline bytes operator|(bytes a, bytes b) { return {_mm_or_si128(a.v, b.v)}; }
// Operand order matters: the first is inverted, so 0x0F and 0x3C give 0x30.
[[gnu::always_inline]] inline bytes andnot(bytes a, bytes b) { return {_mm_andnot_si128(a.v, b.v)}; }
[[gnu::always_inline]] inline bytes equal(bytes a, bytes b) { return {_mm_cmpeq_epi8(a.v, b.v)}; }
[[gnu::always_inline]] inline bytes plus(bytes a, bytes b) { return {_mm_add_epi8(a.v, b.v)}; }
[[gnu::always_inline]] inline bytes minus(bytes a, bytes b) { return {_mm_sub_epi8(a.v, b.v)}; }
[[gnu::always_inline]] inline bytes minimum(bytes a, bytes b) { return {_mm_min_epu8(a.v, b.v)}; }
[[gnu::always_inline]] inline bytes maximum(bytes a, bytes b) { return {_mm_max_epu8(a.v, b.v)}; }
// Clamps at 0xFF where plus wraps: 0xF0 and 0x20 give 0xFF, not 0x10.
[[gnu::always_inline]] inline bytes saturating_plus(bytes a, bytes b) { return {_mm_adds_epu8(a.v, b.v)}; }
// Bytes from 0x80 up count as negative, so they are less than 0x00.
[[gnu::always_inline]] inline bytes signed_less(bytes a, bytes b) { return {_mm_cmplt_epi8(a.v, b.v)}; }
// By 16-bit lanes, then the bits that crossed from the byte beside cleared.
template <int N>
[[gnu::always_inline]] inline bytes shift_left(bytes a) {
    // With N = 4, the lane 0x12F0 shifts to 0x2F00; the mask 0xF0 turns its high byte 0x2F into
    // 0x20.
    return {_mm_and_si128(_mm_slli_epi16(a.v, N), _mm_set1_epi8(static_cast<char>(0xFF << N & 0xFF)))};
}
template <int N>
[[gnu::always_inline]] inline bytes shift_right(bytes a) {
    return {_mm_and_si128(_mm_srli_epi16(a.v, N), _mm_set1_epi8(static_cast<char>(0xFF >> N)))};
}
[[gnu::always_inline]] inline bytes select(bytes where, bytes a, bytes b) {
    return {_mm_or_si128(_mm_and_si128(where.v, a.v), _mm_andnot_si128(where.v, b.v))};
}
// Bit i is the top bit of byte i; the 64-bit result leaves room to shift four vectors' masks into
// one word.
[[gnu::always_inline]] inline std::uint64_t bits(bytes v) { return static_cast<std::uint16_t>(_mm_movemask_epi8(v.v)); }
[[gnu::always_inline]] inline bool any_above_7f(const bytes (&v)[4]) {
    return _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(v[0].v, v[1].v), _mm_or_si128(v[2].v, v[3].v))) != 0;
}
#define MORVEK_GENERIC
#include "converter/generic/writing.h"
#include "converter/generic/masks.h"
#include "converter/generic/steps.h"
#include "converter/generic/code_by_code.h"
#include "converter/generic/pass.h"
#undef MORVEK_GENERIC

transform_result transform(transform_state* s, const unsigned char* src, std::size_t src_len, unsigned char* dst,
                           std::size_t dst_len, bool at_end) {
    return transform_with<vector_steps>(s, src, src_len, dst, dst_len, at_end);
}

}  // namespace morvek::sse2
