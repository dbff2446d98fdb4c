// The pass with AVX2, built with AVX2, BMI and POPCNT (see CMakeLists.txt)
// and chosen only where the processor has them: the generic steps over
// 32-byte vectors, its Shift-JIS steps looking the classes of bytes up by
// nibble (one shuffle looks up 32 bytes). BMI takes an instruction off each
// code (blsr) and a few off each step (andn, shlx).
#include <immintrin.h>

#include "converter/generic/dependencies.h"

namespace morvek::avx2 {

struct bytes {
    __m256i v;
};

constexpr int LANES = 32;
constexpr bool HAS_NIBBLE_LOOKUP = true;

[[gnu::always_inline]] inline bytes load(const unsigned char* p) {
    return {_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))};
}
[[gnu::always_inline]] inline void store(unsigned char* p, bytes v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v.v);
}
[[gnu::always_inline]] inline bytes splat(unsigned char b) { return {_mm256_set1_epi8(static_cast<char>(b))}; }
[[gnu::always_inline]] inline bytes operator&(bytes a, bytes b) { return {_mm256_and_si256(a.v, b.v)}; }
[[gnu::always_inline]] inline bytes operator|(bytes a, bytes b) { return {_mm256_or_si256(a.v, b.v)}; }
[[gnu::always_inline]] inline bytes andnot(bytes a, bytes b) { return {_mm256_andnot_si256(a.v, b.v)}; }
[[gnu::always_inline]] inline bytes equal(bytes a, bytes b) { return {_mm256_cmpeq_epi8(a.v, b.v)}; }
[[gnu::always_inline]] inline bytes plus(bytes a, bytes b) { return {_mm256_add_epi8(a.v, b.v)}; }
[[gnu::always_inline]] inline bytes minus(bytes a, bytes b) { return {_mm256_sub_epi8(a.v, b.v)}; }
[[gnu::always_inline]] inline bytes minimum(bytes a, bytes b) { return {_mm256_min_epu8(a.v, b.v)}; }
[[gnu::always_inline]] inline bytes maximum(bytes a, bytes b) { return {_mm256_max_epu8(a.v, b.v)}; }
[[gnu::always_inline]] inline bytes saturating_plus(bytes a, bytes b) { return {_mm256_adds_epu8(a.v, b.v)}; }
[[gnu::always_inline]] inline bytes signed_less(bytes a, bytes b) { return {_mm256_cmpgt_epi8(b.v, a.v)}; }
// By 16-bit lanes, then the bits that crossed from the byte beside cleared.
template <int N>
[[gnu::always_inline]] inline bytes shift_left(bytes a) {
    return {_mm256_and_si256(_mm256_slli_epi16(a.v, N), _mm256_set1_epi8(static_cast<char>(0xFF << N & 0xFF)))};
}
template <int N>
[[gnu::always_inline]] inline bytes shift_right(bytes a) {
    return {_mm256_and_si256(_mm256_srli_epi16(a.v, N), _mm256_set1_epi8(static_cast<char>(0xFF >> N)))};
}
[[gnu::always_inline]] inline bytes select(bytes where, bytes a, bytes b) {
    return {_mm256_blendv_epi8(b.v, a.v, where.v)};
}
// A shuffle looks up within each 16-byte lane, so the table stands in both.
[[gnu::always_inline]] inline bytes lookup16(const unsigned char (&table)[16], bytes index) {
    return {_mm256_shuffle_epi8(_mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table))),
                                index.v)};
}
[[gnu::always_inline]] inline std::uint64_t bits(bytes v) { return static_cast<std::uint32_t>(_mm256_movemask_epi8(v.v)); }
[[gnu::always_inline]] inline bool any_above_7f(const bytes (&v)[2]) {
    return _mm256_movemask_epi8(_mm256_or_si256(v[0].v, v[1].v)) != 0;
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

}  // namespace morvek::avx2
