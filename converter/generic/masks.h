// The masks of a 64-byte step, written once over an implementation's vector
// of bytes, and included into that implementation's namespace (after
// dependencies.h) by its source, which first defines:
//
//   struct bytes               LANES bytes in a register (16 or 32)
//   LANES, HAS_NIBBLE_LOOKUP   the width; whether lookup16 exists
//   load(p), store(p, v)       unaligned
//   splat(b)
//   v & w, v | w, andnot(v, w) the last is ~v & w
//   equal(v, w)                0xFF where equal
//   plus(v, w), minus(v, w), minimum(v, w), maximum(v, w),
//   saturating_plus(v, w)      by byte, unsigned
//   signed_less(v, w)          0xFF where v < w as signed bytes
//   shift_left<N>(v), shift_right<N>(v)   each byte on its own
//   select(where, v, w)        v where `where` is 0xFF, else w
//   lookup16(table, v)         table[v] for each v below 16
//   bits(v)                    bit i: the top bit of byte i, as a 64-bit number
//   any_above_7f(v[64 / LANES])
//
// Adding an instruction set is that, and a line in the implementations list.

#ifndef MORVEK_GENERIC
#error "include the generic pass from an implementation's source (see converter/generic/masks.h)"
#endif

constexpr int VECTORS = 64 / LANES;
static_assert(VECTORS * LANES == 64);

[[gnu::always_inline]] inline void copy_32(unsigned char* to, const unsigned char* from) {
    static_assert(LANES == 16 || LANES == 32);
    store(to, load(from));
    if constexpr (LANES == 16) store(to + 16, load(from + 16));
}

// The loops over a step's vectors unrolled, so that the vectors stay in
// registers (GCC keeps a loop of two, and its arrays in memory).
#if defined(__clang__)
#define MORVEK_EACH_VECTOR _Pragma("unroll")
#else
#define MORVEK_EACH_VECTOR _Pragma("GCC unroll 8")
#endif

// 0xFF in each byte of v from lo to hi (constants, so that one value takes
// one comparison).
[[gnu::always_inline]] inline bytes in_range(bytes v, unsigned lo, unsigned hi) {
    if (lo == hi) return equal(v, splat(static_cast<unsigned char>(lo)));
    const bytes d = minus(v, splat(static_cast<unsigned char>(lo)));
    return equal(minimum(d, splat(static_cast<unsigned char>(hi - lo))), d);
}

// For each byte of a step that starts a code the pass looks at: the code's
// column in the action table and its length. The masks make them for all 64
// bytes at once, unless the step has no byte above 0x7F; at other bytes they
// mean nothing.
struct step_codes {
    unsigned char column[64];
    unsigned char length[64];
};

// For 64 bytes from p: the bytes that could lead a two-byte code (Shift-JIS),
// those that start a kana code or the long-vowel mark (in Shift-JIS where the
// byte leads), and in DOS text the LFs, the CRs, the CRs followed by LF, and
// what the steps leave to the pass code by code: a Ctrl-Z, and a CR followed
// by anything but LF (the one CR whose dropping can make a kana of the bytes
// around it, or change where codes start).
struct step_masks {
    std::uint64_t possible_leads;
    std::uint64_t marked;
    std::uint64_t lfs;
    std::uint64_t crs;
    std::uint64_t crlfs;
    std::uint64_t by_codes;
};

// The rest of a step's DOS text masks from those of its CRs and Ctrl-Zs,
// found only where the step has either: the CRs followed by LF, and what the
// step leaves to the pass code by code. p[64] is the byte after the step.
[[gnu::always_inline]] inline void finish_line_ends(step_masks& m, std::uint64_t crs, std::uint64_t ctrl_zs,
                                                    const unsigned char* p) {
    m.crs = crs;
    m.crlfs = crs & (m.lfs >> 1 | static_cast<std::uint64_t>(p[64] == LF) << 63);
    m.by_codes = ctrl_zs | (crs & ~m.crlfs);
}

// In UTF-8 also an E3 among a step's last two bytes with a CR after it past
// the step: dropping the CR could make a kana of the E3, which the step would
// already have copied.
[[gnu::always_inline]] inline void utf8_cr_after_step(step_masks& m, const unsigned char* p) {
    if ((p[64] == CR || p[65] == CR) && (p[63] == 0xE3 || (p[62] == 0xE3 && p[64] == CR))) m.by_codes |= 1ull << 63;
}

// A step's 64 bytes from p, and in DOS text what the codes' columns and
// lengths need of its line ends: which bytes are LF, and LF or CR.
struct loaded_step {
    bytes v[VECTORS];
    bytes lf[VECTORS];
    bytes line_end[VECTORS];
};

// Loads the step and, in DOS text, makes its line-end masks; true where the
// step is plain ASCII, which needs nothing else.
template <bool Dos>
[[gnu::always_inline]] inline bool load_step(const unsigned char* p, loaded_step& s, step_masks& m) {
    MORVEK_EACH_VECTOR
    for (int j = 0; j < VECTORS; ++j) s.v[j] = load(p + LANES * j);
    if constexpr (Dos) {
        bytes cr[VECTORS], ctrl_z[VECTORS], special[VECTORS];
        MORVEK_EACH_VECTOR
        for (int j = 0; j < VECTORS; ++j) {
            s.lf[j] = s.line_end[j] = equal(s.v[j], splat(LF));
            cr[j] = equal(s.v[j], splat(CR));
            ctrl_z[j] = equal(s.v[j], splat(CTRL_Z));
            special[j] = cr[j] | ctrl_z[j];
        }
        MORVEK_EACH_VECTOR
        for (int j = 0; j < VECTORS; ++j) m.lfs |= bits(s.lf[j]) << (LANES * j);
        if (any_above_7f(special)) {
            std::uint64_t crs = 0, ctrl_zs = 0;
            MORVEK_EACH_VECTOR
            for (int j = 0; j < VECTORS; ++j) {
                crs |= bits(cr[j]) << (LANES * j);
                ctrl_zs |= bits(ctrl_z[j]) << (LANES * j);
            }
            finish_line_ends(m, crs, ctrl_zs, p);
            MORVEK_EACH_VECTOR
            for (int j = 0; j < VECTORS; ++j) s.line_end[j] = s.lf[j] | cr[j];
        }
    }
    return !any_above_7f(s.v);
}

// Each code's column, and its length: `length` for a kana code, and in DOS
// text LF's column with 1 for LF and 2 for CR (the CR of a CR LF).
template <bool Dos>
[[gnu::always_inline]] inline void store_codes(step_codes* codes, const loaded_step& s, int j, bytes column,
                                               unsigned length) {
    bytes len = splat(static_cast<unsigned char>(length));
    if constexpr (Dos) {
        column = select(s.line_end[j], splat(LF_COLUMN), column);
        // 0xFF is -1: 2 for CR and a Shift-JIS code, 1 for LF; 3 for a
        // UTF-8 code.
        len = plus(len, plus(s.lf[j], length == 3 ? s.line_end[j] : splat(0)));
    }
    store(codes->column + LANES * j, column);
    store(codes->length + LANES * j, len);
}

// Shift-JIS: the possible lead bytes, the marked codes (a kana or the mark
// whose first byte is this one) and each code's base, from a vector of first
// bytes and one of the bytes after them: by nibble tables where the vectors
// look 16 bytes up at once, else by comparisons. (A template, so that the
// form an implementation has not is never compiled.)
template <class Bytes>
struct sjis_classes {
    Bytes possible_lead;  // top bit set
    Bytes marked;         // top bit set
    Bytes base;
};

template <class Bytes>
[[gnu::always_inline]] inline sjis_classes<Bytes> classify_sjis(Bytes v, Bytes next) {
    if constexpr (HAS_NIBBLE_LOOKUP) {
        // Nibble tables (codes.h): bits from each nibble, kept where both
        // give them. Adding with saturation moves into the top bit whether
        // any lead bit is set, and whether a first and a second byte meet in
        // a kana bit (those are below LEAD_8).
        const Bytes low = v & splat(0x0F);
        const Bytes first = lookup16(NIBBLES.first_high, shift_right<4>(v)) & lookup16(NIBBLES.first_low, low);
        const Bytes second =
            lookup16(NIBBLES.second_high, shift_right<4>(next)) & lookup16(NIBBLES.second_low, next & splat(0x0F));
        return {saturating_plus(first, splat(LEAD_8)), saturating_plus(first & second, splat(0x7F)),
                lookup16(NIBBLES.base, low)};
    } else {
        // Comparisons with the ranges of codes.h.
        const Bytes lead = in_range(v, LEADS_LOW, LEADS_LOW_LAST) | equal(maximum(v, splat(LEADS_HIGH)), v);
        const Bytes mark = equal(v, splat(MARK_SECONDS.first));
        const Bytes hiragana = equal(v, splat(HIRAGANA_SECONDS.first));
        const Bytes katakana = equal(v, splat(KATAKANA_SECONDS_RANGE.first));
        const Bytes kana = (hiragana & in_range(next, HIRAGANA_SECONDS.low, HIRAGANA_SECONDS.high)) |
                           (katakana & in_range(next, KATAKANA_SECONDS_RANGE.low, KATAKANA_SECONDS_RANGE.high)) |
                           (mark & in_range(next, MARK_SECONDS.low, MARK_SECONDS.high));
        const Bytes base = (hiragana & splat(BASE_HIRAGANA)) | (katakana & splat(BASE_KATAKANA)) |
                           (mark & splat(BASE_MARK));
        return {lead, kana, base};
    }
}

template <bool Dos>
[[gnu::always_inline]] inline step_masks sjis_masks(const unsigned char* p, step_codes* codes) {
    loaded_step s;
    step_masks m{};
    // Plain ASCII needs only its line ends.
    if (load_step<Dos>(p, s, m)) return m;
    MORVEK_EACH_VECTOR
    for (int j = 0; j < VECTORS; ++j) {
        const bytes next = load(p + LANES * j + 1);
        const sjis_classes<bytes> c = classify_sjis(s.v[j], next);
        m.possible_leads |= bits(c.possible_lead) << (LANES * j);
        m.marked |= bits(c.marked) << (LANES * j);
        store_codes<Dos>(codes, s, j, minus(next, c.base), 2);
    }
    return m;
}

template <bool Dos>
[[gnu::always_inline]] inline step_masks utf8_masks(const unsigned char* p, step_codes* codes) {
    loaded_step s;
    step_masks m{};
    if (load_step<Dos>(p, s, m)) return m;
    MORVEK_EACH_VECTOR
    for (int j = 0; j < VECTORS; ++j) {
        const bytes n1 = load(p + LANES * j + 1), n2 = load(p + LANES * j + 2);
        // As utf8_column_by_arithmetic (codes.h).
        const bytes raw = minus(shift_left<6>(n1) | (n2 & splat(0x3F)), splat(FIRST_KANA_POINT & 0xFF));
        const bytes kana_column = in_range(raw, 0, HIRAGANA_CODES - 1) |
                                  in_range(raw, KATAKANA_COLUMNS, LAST_KATAKANA_RAW) |
                                  equal(raw, splat(LONG_VOWEL_COLUMN));
        // The third byte a continuation byte: 0x80 to 0xBF, below 0xC0 signed.
        m.marked |= bits(equal(s.v[j], splat(0xE3)) & in_range(n1, UTF8_KANA_SECOND_LOW, UTF8_KANA_SECOND_HIGH) &
                         signed_less(n2, splat(0xC0)) & kana_column)
                    << (LANES * j);
        // One more from ム on: less 0xFF there.
        store_codes<Dos>(codes, s, j, minus(raw, in_range(raw, MU_RAW, LAST_KATAKANA_RAW)), 3);
    }
    if constexpr (Dos) utf8_cr_after_step(m, p);
    return m;
}

template <text_encoding Enc, bool Dos>
[[gnu::always_inline]] inline step_masks masks_of(const unsigned char* p, step_codes* codes) {
    if constexpr (Enc == ENCODING_SHIFT_JIS)
        return sjis_masks<Dos>(p, codes);
    else
        return utf8_masks<Dos>(p, codes);
}
