// The pass with SSE2 steps, which every x86-64 processor has.
#include <emmintrin.h>

#include "converter/implementations.h"
#define MORVEK_IMPLEMENTATION sse2
#include "converter/scan.h"

namespace morvek::sse2 {

[[gnu::always_inline]] inline std::uint64_t mask_of(__m128i v) { return static_cast<std::uint16_t>(_mm_movemask_epi8(v)); }

[[gnu::always_inline]] inline __m128i splat(unsigned b) { return _mm_set1_epi8(static_cast<char>(b)); }

[[gnu::always_inline]] inline __m128i load(const unsigned char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// 0xFF in each byte of v from lo to hi.
[[gnu::always_inline]] inline __m128i in_range(__m128i v, unsigned lo, unsigned hi) {
    const __m128i d = _mm_sub_epi8(v, splat(lo));
    return _mm_cmpeq_epi8(_mm_min_epu8(d, splat(hi - lo)), d);
}

[[gnu::always_inline]] inline __m128i select(__m128i where, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(where, a), _mm_andnot_si128(where, b));
}

// A step's 64 bytes from p, and in DOS text what the codes' columns and
// lengths need of its line ends: which bytes are LF, and LF or CR.
struct sse2_step {
    __m128i v[4];
    __m128i lf[4];
    __m128i line_end[4];
};

// Loads the step and, in DOS text, makes its line-end masks; true where the
// step is plain ASCII, which needs nothing else.
template <bool Dos>
[[gnu::always_inline]] inline bool load_step(const unsigned char* p, sse2_step& s, step_masks& m) {
    for (int j = 0; j < 4; ++j) s.v[j] = load(p + 16 * j);
    if constexpr (Dos) {
        __m128i cr[4], ctrl_z[4];
        __m128i special = _mm_setzero_si128();
        for (int j = 0; j < 4; ++j) {
            s.lf[j] = s.line_end[j] = _mm_cmpeq_epi8(s.v[j], splat(LF));
            cr[j] = _mm_cmpeq_epi8(s.v[j], splat(CR));
            ctrl_z[j] = _mm_cmpeq_epi8(s.v[j], splat(CTRL_Z));
            m.lfs |= mask_of(s.lf[j]) << (16 * j);
            special = _mm_or_si128(special, _mm_or_si128(cr[j], ctrl_z[j]));
        }
        if (_mm_movemask_epi8(special) != 0) {
            std::uint64_t crs = 0, ctrl_zs = 0;
            for (int j = 0; j < 4; ++j) {
                crs |= mask_of(cr[j]) << (16 * j);
                ctrl_zs |= mask_of(ctrl_z[j]) << (16 * j);
                s.line_end[j] = _mm_or_si128(s.lf[j], cr[j]);
            }
            finish_line_ends(m, crs, ctrl_zs, p);
        }
    }
    return _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(s.v[0], s.v[1]), _mm_or_si128(s.v[2], s.v[3]))) == 0;
}

// Each code's column, and its length: `length` for a kana code, and in DOS
// text LF's column with 1 for LF and 2 for CR (the CR of a CR LF).
template <bool Dos>
[[gnu::always_inline]] inline void store_codes(step_codes* codes, const sse2_step& s, int j, __m128i column,
                                               unsigned length) {
    __m128i len = splat(length);
    if constexpr (Dos) {
        column = select(s.line_end[j], splat(LF_COLUMN), column);
        // 2 for CR and a Shift-JIS code, 1 for LF; 3 for a UTF-8 code.
        len = _mm_add_epi8(len, _mm_add_epi8(s.lf[j], length == 3 ? s.line_end[j] : _mm_setzero_si128()));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(codes->column + 16 * j), column);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(codes->length + 16 * j), len);
}

template <bool Dos>
[[gnu::always_inline]] inline step_masks sjis_masks(const unsigned char* p, step_codes* codes) {
    sse2_step s;
    step_masks m{};
    // Plain ASCII needs only its line ends.
    if (load_step<Dos>(p, s, m)) return m;
    for (int j = 0; j < 4; ++j) {
        const __m128i v = s.v[j];
        const __m128i next = load(p + 16 * j + 1);
        const __m128i high = _mm_or_si128(in_range(v, 0x81, 0x9F), _mm_cmpeq_epi8(_mm_max_epu8(v, splat(0xE0)), v));
        const __m128i mark = _mm_cmpeq_epi8(v, splat(0x81));
        const __m128i hiragana = _mm_cmpeq_epi8(v, splat(0x82));
        const __m128i katakana = _mm_cmpeq_epi8(v, splat(0x83));
        const __m128i kana = _mm_or_si128(
            _mm_or_si128(_mm_and_si128(hiragana, in_range(next, 0x9F, 0xF1)),
                         _mm_and_si128(katakana, in_range(next, 0x40, 0x96))),
            _mm_and_si128(mark, _mm_cmpeq_epi8(next, splat(0x5B))));
        m.leadish |= mask_of(high) << (16 * j);
        m.marked |= mask_of(kana) << (16 * j);
        // Each code's column, as sjis_column_by_arithmetic says.
        const __m128i base = _mm_or_si128(_mm_or_si128(_mm_and_si128(hiragana, splat(BASE_HIRAGANA)),
                                                       _mm_and_si128(katakana, splat(BASE_KATAKANA))),
                                          _mm_and_si128(mark, splat(BASE_MARK)));
        store_codes<Dos>(codes, s, j, _mm_sub_epi8(next, base), 2);
    }
    return m;
}

template <bool Dos>
[[gnu::always_inline]] inline step_masks utf8_masks(const unsigned char* p, step_codes* codes) {
    sse2_step s;
    step_masks m{};
    if (load_step<Dos>(p, s, m)) return m;
    for (int j = 0; j < 4; ++j) {
        const __m128i n1 = load(p + 16 * j + 1), n2 = load(p + 16 * j + 2);
        // As utf8_column_by_arithmetic.
        const __m128i raw = _mm_sub_epi8(
            _mm_or_si128(_mm_and_si128(_mm_slli_epi16(n1, 6), splat(0xC0)), _mm_and_si128(n2, splat(0x3F))),
            splat(FIRST_KANA_POINT & 0xFF));
        const __m128i kana_column = _mm_or_si128(
            _mm_or_si128(in_range(raw, 0, HIRAGANA_CODES - 1), in_range(raw, KATAKANA_COLUMNS, LAST_KATAKANA_RAW)),
            _mm_cmpeq_epi8(raw, splat(LONG_VOWEL_COLUMN)));
        // The third byte a continuation byte: 0x80 to 0xBF, below -64 signed.
        const __m128i kana = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(s.v[j], splat(0xE3)), in_range(n1, 0x81, 0x83)),
                                           _mm_and_si128(_mm_cmplt_epi8(n2, splat(0xC0)), kana_column));
        m.marked |= mask_of(kana) << (16 * j);
        store_codes<Dos>(codes, s, j, _mm_sub_epi8(raw, in_range(raw, MU_RAW, LAST_KATAKANA_RAW)), 3);
    }
    if constexpr (Dos) utf8_cr_after_step(m, p);
    return m;
}

struct sse2_masks {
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
    return transform_with<sse2_masks>(s, src, src_len, dst, dst_len, at_end);
}

}  // namespace morvek::sse2
