// The pass with NEON, which every AArch64 processor has: the generic steps
// over 16-byte vectors, its Shift-JIS steps looking the classes of bytes up
// by nibble (tbl looks up 16 bytes at once).
#include <arm_neon.h>

#include "converter/generic/dependencies.h"

namespace morvek::neon {

struct bytes {
    uint8x16_t v;
};

constexpr int LANES = 16;
constexpr bool HAS_NIBBLE_LOOKUP = true;

[[gnu::always_inline]] inline bytes load(const unsigned char* p) { return {vld1q_u8(p)}; }
[[gnu::always_inline]] inline void store(unsigned char* p, bytes v) { vst1q_u8(p, v.v); }
[[gnu::always_inline]] inline bytes splat(unsigned char b) { return {vdupq_n_u8(b)}; }
[[gnu::always_inline]] inline bytes operator&(bytes a, bytes b) { return {vandq_u8(a.v, b.v)}; }
[[gnu::always_inline]] inline bytes operator|(bytes a, bytes b) { return {vorrq_u8(a.v, b.v)}; }
// As x86's andnot: the bits of b that are clear in a.
[[gnu::always_inline]] inline bytes andnot(bytes a, bytes b) { return {vbicq_u8(b.v, a.v)}; }
[[gnu::always_inline]] inline bytes equal(bytes a, bytes b) { return {vceqq_u8(a.v, b.v)}; }
[[gnu::always_inline]] inline bytes plus(bytes a, bytes b) { return {vaddq_u8(a.v, b.v)}; }
[[gnu::always_inline]] inline bytes minus(bytes a, bytes b) { return {vsubq_u8(a.v, b.v)}; }
[[gnu::always_inline]] inline bytes minimum(bytes a, bytes b) { return {vminq_u8(a.v, b.v)}; }
[[gnu::always_inline]] inline bytes maximum(bytes a, bytes b) { return {vmaxq_u8(a.v, b.v)}; }
[[gnu::always_inline]] inline bytes saturating_plus(bytes a, bytes b) { return {vqaddq_u8(a.v, b.v)}; }
[[gnu::always_inline]] inline bytes signed_less(bytes a, bytes b) {
    return {vcltq_s8(vreinterpretq_s8_u8(a.v), vreinterpretq_s8_u8(b.v))};
}
// NEON shifts bytes as bytes: nothing crosses from the byte beside.
template <int N>
[[gnu::always_inline]] inline bytes shift_left(bytes a) {
    return {vshlq_n_u8(a.v, N)};
}
template <int N>
[[gnu::always_inline]] inline bytes shift_right(bytes a) {
    return {vshrq_n_u8(a.v, N)};
}
[[gnu::always_inline]] inline bytes select(bytes where, bytes a, bytes b) { return {vbslq_u8(where.v, a.v, b.v)}; }
// The indices are nibbles: tbl and x86's shuffle agree on them.
[[gnu::always_inline]] inline bytes lookup16(const unsigned char (&table)[16], bytes index) {
    return {vqtbl1q_u8(vld1q_u8(table), index.v)};
}
// x86's movemask: each byte's top bit, weighted by its place in its half,
// and the halves summed.
[[gnu::always_inline]] inline std::uint64_t bits(bytes v) {
    static constexpr std::uint8_t WEIGHTS[16] = {1, 2, 4, 8, 16, 32, 64, 128, 1, 2, 4, 8, 16, 32, 64, 128};
    const uint8x16_t weighted = vandq_u8(vreinterpretq_u8_s8(vshrq_n_s8(vreinterpretq_s8_u8(v.v), 7)),
                                         vld1q_u8(WEIGHTS));
    return static_cast<std::uint64_t>(vaddv_u8(vget_low_u8(weighted))) |
           static_cast<std::uint64_t>(vaddv_u8(vget_high_u8(weighted))) << 8;
}
[[gnu::always_inline]] inline bool any_above_7f(const bytes (&v)[4]) {
    return vmaxvq_u8(vorrq_u8(vorrq_u8(v[0].v, v[1].v), vorrq_u8(v[2].v, v[3].v))) >= 0x80;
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

}  // namespace morvek::neon
