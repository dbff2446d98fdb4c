// The pass with AVX2 steps, built with AVX2, BMI and POPCNT (see
// CMakeLists.txt) and chosen only where the processor has them. BMI takes an
// instruction off each code (blsr) and a few off each step (andn, shlx).
#include <immintrin.h>

#include "converter/implementations.h"
#define MORVEK_IMPLEMENTATION avx2
#include "converter/scan.h"

namespace morvek::avx2 {

[[gnu::always_inline]] inline std::uint64_t mask_of(__m256i v) { return static_cast<std::uint32_t>(_mm256_movemask_epi8(v)); }

[[gnu::always_inline]] inline __m256i splat(unsigned b) { return _mm256_set1_epi8(static_cast<char>(b)); }

[[gnu::always_inline]] inline __m256i load(const unsigned char* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

// 0xFF in each byte of v from lo to hi.
[[gnu::always_inline]] inline __m256i in_range(__m256i v, unsigned lo, unsigned hi) {
    const __m256i d = _mm256_sub_epi8(v, splat(lo));
    return _mm256_cmpeq_epi8(_mm256_min_epu8(d, splat(hi - lo)), d);
}

// The Shift-JIS step reads what each byte says from nibble tables (one
// shuffle looks up 32 bytes): each table gives bits for a byte's high or its
// low nibble, and the byte has the bits that both give. A second byte's bits
// say in which stretch of kana second bytes it lies (HIRAGANA_9F: 0x9F,
// HIRAGANA_A0: 0xA0 to 0xEF, ...); a first byte's say which stretches it
// takes, so a code is marked where the two meet. A lead byte has LEAD_HIGH
// (0x90 to 0x9F, 0xE0 to 0xFF) or LEAD_8 (0x81 to 0x8F), which no second
// byte has.
constexpr unsigned char HIRAGANA_9F = 0x01, HIRAGANA_A0 = 0x02, HIRAGANA_F0 = 0x04;
constexpr unsigned char KATAKANA_40 = 0x08, KATAKANA_90 = 0x10, MARK_5B = 0x20;
constexpr unsigned char LEAD_8 = 0x40, LEAD_HIGH = 0x80;
constexpr unsigned char HIRAGANA_BITS = HIRAGANA_9F | HIRAGANA_A0 | HIRAGANA_F0;
constexpr unsigned char KATAKANA_BITS = KATAKANA_40 | KATAKANA_90;

// And the base of a code's column, by the low nibble of its first byte.
struct nibble_tables {
    unsigned char first_high[16], first_low[16], second_high[16], second_low[16], base[16];
};

constexpr nibble_tables build_nibble_tables() {
    nibble_tables t{};
    for (unsigned n = 0; n < 16; ++n) {
        t.first_high[n] = n == 8 ? LEAD_8 | HIRAGANA_BITS | KATAKANA_BITS | MARK_5B : n == 9 || n >= 0xE ? LEAD_HIGH : 0;
        t.first_low[n] = LEAD_HIGH | (n != 0 ? LEAD_8 : 0) | (n == 1 ? MARK_5B : 0) | (n == 2 ? HIRAGANA_BITS : 0) |
                         (n == 3 ? KATAKANA_BITS : 0);
        t.second_high[n] = (n >= 4 && n <= 8 ? KATAKANA_40 : 0) | (n == 5 ? MARK_5B : 0) |
                           (n == 9 ? HIRAGANA_9F | KATAKANA_90 : 0) | (n >= 0xA && n <= 0xE ? HIRAGANA_A0 : 0) |
                           (n == 0xF ? HIRAGANA_F0 : 0);
        t.second_low[n] = HIRAGANA_A0 | KATAKANA_40 | (n == 0xF ? HIRAGANA_9F : 0) | (n <= 1 ? HIRAGANA_F0 : 0) |
                          (n <= 6 ? KATAKANA_90 : 0) | (n == 0xB ? MARK_5B : 0);
        t.base[n] = static_cast<unsigned char>(n == 1 ? BASE_MARK : n == 2 ? BASE_HIRAGANA : n == 3 ? BASE_KATAKANA : 0);
    }
    return t;
}
constexpr nibble_tables NIBBLES = build_nibble_tables();

constexpr unsigned nibble_bits(const unsigned char (&high)[16], const unsigned char (&low)[16], unsigned b) {
    return high[b >> 4] & low[b & 15];
}

// Every pair of bytes, against the columns of the pass: the first bytes
// from `Low` on, 32 at a time (clang limits the steps of each constant
// evaluation).
template <unsigned Low>
constexpr bool nibbles_as_columns() {
    for (unsigned first = Low; first < Low + 32; ++first)
        for (unsigned second = 0; second < 256; ++second) {
            const unsigned f = nibble_bits(NIBBLES.first_high, NIBBLES.first_low, first);
            const unsigned s = nibble_bits(NIBBLES.second_high, NIBBLES.second_low, second);
            if (((f & (LEAD_8 | LEAD_HIGH)) != 0) != is_lead(first) || (s & (LEAD_8 | LEAD_HIGH)) != 0) return false;
            const unsigned column = sjis_column(first, second);
            if (((f & s) != 0) != (column != NO_COLUMN)) return false;
            if (column != NO_COLUMN && column != ((second - NIBBLES.base[first & 15]) & 0xFF)) return false;
        }
    return true;
}
static_assert(nibbles_as_columns<0x00>());
static_assert(nibbles_as_columns<0x20>());
static_assert(nibbles_as_columns<0x40>());
static_assert(nibbles_as_columns<0x60>());
static_assert(nibbles_as_columns<0x80>());
static_assert(nibbles_as_columns<0xA0>());
static_assert(nibbles_as_columns<0xC0>());
static_assert(nibbles_as_columns<0xE0>());

// A nibble table in both 16-byte lanes, since a shuffle looks up within its
// lane.
[[gnu::always_inline]] inline __m256i table_of(const unsigned char (&t)[16]) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t)));
}

// A step's 64 bytes from p, and in DOS text what the codes' columns and
// lengths need of its line ends: which bytes are LF, and LF or CR.
struct avx2_step {
    __m256i v[2];
    __m256i lf[2];
    __m256i line_end[2];
};

// Loads the step and, in DOS text, makes its line-end masks; true where the
// step is plain ASCII, which needs nothing else.
template <bool Dos>
[[gnu::always_inline]] inline bool load_step(const unsigned char* p, avx2_step& s, step_masks& m) {
    s.v[0] = load(p);
    s.v[1] = load(p + 32);
    if constexpr (Dos) {
        __m256i cr[2], ctrl_z[2];
        for (int j = 0; j < 2; ++j) {
            s.lf[j] = s.line_end[j] = _mm256_cmpeq_epi8(s.v[j], splat(LF));
            cr[j] = _mm256_cmpeq_epi8(s.v[j], splat(CR));
            ctrl_z[j] = _mm256_cmpeq_epi8(s.v[j], splat(CTRL_Z));
        }
        m.lfs = mask_of(s.lf[0]) | mask_of(s.lf[1]) << 32;
        const __m256i special = _mm256_or_si256(_mm256_or_si256(cr[0], cr[1]), _mm256_or_si256(ctrl_z[0], ctrl_z[1]));
        if (_mm256_movemask_epi8(special) != 0) {
            finish_line_ends(m, mask_of(cr[0]) | mask_of(cr[1]) << 32, mask_of(ctrl_z[0]) | mask_of(ctrl_z[1]) << 32, p);
            for (int j = 0; j < 2; ++j) s.line_end[j] = _mm256_or_si256(s.lf[j], cr[j]);
        }
    }
    return _mm256_movemask_epi8(_mm256_or_si256(s.v[0], s.v[1])) == 0;
}

// Each code's column, and its length: `length` for a kana code, and in DOS
// text LF's column with 1 for LF and 2 for CR (the CR of a CR LF).
template <bool Dos>
[[gnu::always_inline]] inline void store_codes(step_codes* codes, const avx2_step& s, int j, __m256i column,
                                               unsigned length) {
    __m256i len = splat(length);
    if constexpr (Dos) {
        column = _mm256_blendv_epi8(column, splat(LF_COLUMN), s.line_end[j]);
        // 2 for CR and a Shift-JIS code, 1 for LF; 3 for a UTF-8 code.
        len = _mm256_add_epi8(len, _mm256_add_epi8(s.lf[j], length == 3 ? s.line_end[j] : _mm256_setzero_si256()));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(codes->column + 32 * j), column);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(codes->length + 32 * j), len);
}

template <bool Dos>
[[gnu::always_inline]] inline step_masks sjis_masks(const unsigned char* p, step_codes* codes) {
    avx2_step s;
    step_masks m{};
    if (load_step<Dos>(p, s, m)) return m;
    const __m256i nibble = splat(0x0F);
    for (int j = 0; j < 2; ++j) {
        const __m256i v = s.v[j];
        const __m256i next = load(p + 32 * j + 1);
        const __m256i v_low = _mm256_and_si256(v, nibble);
        const __m256i first = _mm256_and_si256(
            _mm256_shuffle_epi8(table_of(NIBBLES.first_high), _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble)),
            _mm256_shuffle_epi8(table_of(NIBBLES.first_low), v_low));
        const __m256i second = _mm256_and_si256(
            _mm256_shuffle_epi8(table_of(NIBBLES.second_high), _mm256_and_si256(_mm256_srli_epi16(next, 4), nibble)),
            _mm256_shuffle_epi8(table_of(NIBBLES.second_low), _mm256_and_si256(next, nibble)));
        // Adding with saturation moves into bit 7 whether the bits are at
        // least LEAD_8, and whether the two meet in any (those are below
        // LEAD_8).
        m.leadish |= mask_of(_mm256_adds_epu8(first, splat(LEAD_8))) << (32 * j);
        m.marked |= mask_of(_mm256_adds_epu8(_mm256_and_si256(first, second), splat(0x7F))) << (32 * j);
        store_codes<Dos>(codes, s, j, _mm256_sub_epi8(next, _mm256_shuffle_epi8(table_of(NIBBLES.base), v_low)), 2);
    }
    return m;
}

template <bool Dos>
[[gnu::always_inline]] inline step_masks utf8_masks(const unsigned char* p, step_codes* codes) {
    avx2_step s;
    step_masks m{};
    if (load_step<Dos>(p, s, m)) return m;
    for (int j = 0; j < 2; ++j) {
        const __m256i n1 = load(p + 32 * j + 1), n2 = load(p + 32 * j + 2);
        // As utf8_column_by_arithmetic.
        const __m256i raw = _mm256_sub_epi8(
            _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi16(n1, 6), splat(0xC0)), _mm256_and_si256(n2, splat(0x3F))),
            splat(FIRST_KANA_POINT & 0xFF));
        const __m256i kana_column = _mm256_or_si256(
            _mm256_or_si256(in_range(raw, 0, HIRAGANA_CODES - 1), in_range(raw, KATAKANA_COLUMNS, LAST_KATAKANA_RAW)),
            _mm256_cmpeq_epi8(raw, splat(LONG_VOWEL_COLUMN)));
        // The third byte a continuation byte: 0x80 to 0xBF, below -64 signed.
        const __m256i kana = _mm256_and_si256(
            _mm256_and_si256(_mm256_cmpeq_epi8(s.v[j], splat(0xE3)), in_range(n1, 0x81, 0x83)),
            _mm256_and_si256(_mm256_cmpgt_epi8(splat(0xC0), n2), kana_column));
        m.marked |= mask_of(kana) << (32 * j);
        store_codes<Dos>(codes, s, j, _mm256_sub_epi8(raw, in_range(raw, MU_RAW, LAST_KATAKANA_RAW)), 3);
    }
    if constexpr (Dos) utf8_cr_after_step(m, p);
    return m;
}

struct avx2_masks {
    template <text_encoding Enc, bool Dos>
    [[gnu::always_inline]] static step_masks of(const unsigned char* p, step_codes* codes) {
        if constexpr (Enc == ENCODING_SHIFT_JIS)
            return sjis_masks<Dos>(p, codes);
        else
            return utf8_masks<Dos>(p, codes);
    }
};

transform_result transform(transform_state* s, const unsigned char* src, std::size_t src_len, unsigned char* dst,
                           std::size_t dst_len, bool at_end) {
    return transform_with<avx2_masks>(s, src, src_len, dst, dst_len, at_end);
}

}  // namespace morvek::avx2
