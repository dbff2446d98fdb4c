// The pass with WebAssembly SIMD (simd128): the generic steps over 16-byte
// vectors, its Shift-JIS steps looking the classes of bytes up by nibble
// (swizzle looks up 16 bytes at once). A module with it does not load where
// the engine lacks SIMD, so the JavaScript package also ships one without.
#include <wasm_simd128.h>

#include "converter/generic/dependencies.h"

namespace morvek::simd128 {

struct bytes {
    v128_t v;
};

constexpr int LANES = 16;
constexpr bool HAS_NIBBLE_LOOKUP = true;

[[gnu::always_inline]] inline bytes load(const unsigned char* p) { return {wasm_v128_load(p)}; }
[[gnu::always_inline]] inline void store(unsigned char* p, bytes v) { wasm_v128_store(p, v.v); }
[[gnu::always_inline]] inline bytes splat(unsigned char b) { return {wasm_u8x16_splat(b)}; }
[[gnu::always_inline]] inline bytes operator&(bytes a, bytes b) { return {wasm_v128_and(a.v, b.v)}; }
[[gnu::always_inline]] inline bytes operator|(bytes a, bytes b) { return {wasm_v128_or(a.v, b.v)}; }
// As x86's andnot: the bits of b that are clear in a (wasm's takes them the
// other way round).
[[gnu::always_inline]] inline bytes andnot(bytes a, bytes b) { return {wasm_v128_andnot(b.v, a.v)}; }
[[gnu::always_inline]] inline bytes equal(bytes a, bytes b) { return {wasm_i8x16_eq(a.v, b.v)}; }
[[gnu::always_inline]] inline bytes plus(bytes a, bytes b) { return {wasm_i8x16_add(a.v, b.v)}; }
[[gnu::always_inline]] inline bytes minus(bytes a, bytes b) { return {wasm_i8x16_sub(a.v, b.v)}; }
[[gnu::always_inline]] inline bytes minimum(bytes a, bytes b) { return {wasm_u8x16_min(a.v, b.v)}; }
[[gnu::always_inline]] inline bytes maximum(bytes a, bytes b) { return {wasm_u8x16_max(a.v, b.v)}; }
[[gnu::always_inline]] inline bytes saturating_plus(bytes a, bytes b) { return {wasm_u8x16_add_sat(a.v, b.v)}; }
[[gnu::always_inline]] inline bytes signed_less(bytes a, bytes b) { return {wasm_i8x16_lt(a.v, b.v)}; }
// wasm shifts bytes as bytes: nothing crosses from the byte beside.
template <int N>
[[gnu::always_inline]] inline bytes shift_left(bytes a) {
    return {wasm_i8x16_shl(a.v, N)};
}
template <int N>
[[gnu::always_inline]] inline bytes shift_right(bytes a) {
    return {wasm_u8x16_shr(a.v, N)};
}
[[gnu::always_inline]] inline bytes select(bytes where, bytes a, bytes b) {
    return {wasm_v128_bitselect(a.v, b.v, where.v)};
}
// The indices are nibbles: swizzle and x86's shuffle agree on them.
[[gnu::always_inline]] inline bytes lookup16(const unsigned char (&table)[16], bytes index) {
    return {wasm_i8x16_swizzle(wasm_v128_load(table), index.v)};
}
[[gnu::always_inline]] inline std::uint64_t bits(bytes v) { return wasm_i8x16_bitmask(v.v); }
[[gnu::always_inline]] inline bool any_above_7f(const bytes (&v)[4]) {
    return wasm_i8x16_bitmask(wasm_v128_or(wasm_v128_or(v[0].v, v[1].v), wasm_v128_or(v[2].v, v[3].v))) != 0;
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

}  // namespace morvek::simd128
