// The pass itself, included by two sources: scanner.cpp builds it for any
// x86-64 (or any processor), scanner_avx2.cpp with AVX2 and BMI, and
// convert_stream picks one when it starts. Everything here has internal
// linkage, so each source keeps its own copy.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <utility>
#ifdef __AVX2__
#include <immintrin.h>
#endif

#include "converter/converter.h"
#include "converter/kana_actions.h"

namespace {

// What the pass must look at: kana codes, the long-vowel mark and LF (which
// becomes CR LF). Every other byte is copied as it is, in bulk, from
// `copied` up to the next of them.
//
// A run's letters are written straight into the output buffer, styled; the
// last of them stay there, where a later kana of the run may rewrite them,
// until the buffer is written out.

inline constexpr unsigned char NO_COLUMN = 0xFF;
static_assert(CODE_COLUMNS <= NO_COLUMN);

// For each byte: can it lead a two-byte code; what kind of code the pass
// looks at it starts (0: LF, 1: the row 0x81 of the long-vowel mark, 2:
// hiragana 0x82, 3: katakana 0x83); and the bytes it takes. For each kind
// and second byte: the code's column in the action table, or NO_COLUMN.
// All in one table, so that the pass needs one address for them. The SIMD
// steps and a run's loop compute the columns instead, and are checked
// against these tables.
struct scan_tables {
    bool lead[256];
    unsigned char kind[256];
    unsigned char length[256];
    unsigned char column[4][256];
};

// Lead bytes: 0x81 to 0x9F and 0xE0 to 0xFF. 0x80 and the half-width
// katakana 0xA0 to 0xDF are one-byte codes.
constexpr bool is_lead(unsigned b) { return (b >= 0x81 && b <= 0x9F) || b >= 0xE0; }

constexpr scan_tables build_tables() {
    scan_tables t{};
    for (unsigned b = 0; b < 256; ++b) {
        t.lead[b] = is_lead(b);
        t.kind[b] = b >= 0x81 && b <= 0x83 ? static_cast<unsigned char>(b - 0x80) : 0;
        t.length[b] = b == 0x0A ? 1 : 2;
        t.column[0][b] = LF_COLUMN;
        t.column[1][b] = b == (LONG_VOWEL_MARK & 0xFF) ? LONG_VOWEL_COLUMN : NO_COLUMN;
        t.column[2][b] = b >= 0x9F && b <= 0xF1 ? static_cast<unsigned char>(syllable_index(0x8200 + b)) : NO_COLUMN;
        t.column[3][b] = b >= 0x40 && b <= 0x96 ? static_cast<unsigned char>(KATAKANA_COLUMNS + b - 0x40) : NO_COLUMN;
    }
    return t;
}

constexpr scan_tables TABLES = build_tables();

static_assert(TABLES.column[3][0x96] == CODE_COLUMNS - 1 && TABLES.column[3][0x97] == NO_COLUMN);
static_assert(TABLES.column[2][0x9E] == NO_COLUMN && TABLES.column[2][0xF2] == NO_COLUMN);
static_assert(TABLES.column[1][0x5B] == LONG_VOWEL_COLUMN && TABLES.kind[0x81] == 1);
static_assert(TABLES.kind[0x0A] == 0 && TABLES.length[0x0A] == 1);

// A code's column by arithmetic on its second byte, as the SIMD steps make
// it for 64 bytes at once: second byte minus a base for each row, modulo
// 256, and LF_COLUMN for LF whatever follows it.
constexpr unsigned BASE_HIRAGANA = 0x9F;
constexpr unsigned BASE_KATAKANA = (0x40 - KATAKANA_COLUMNS) & 0xFF;
constexpr unsigned BASE_MARK = ((LONG_VOWEL_MARK & 0xFF) - LONG_VOWEL_COLUMN) & 0xFF;

constexpr unsigned column_by_arithmetic(unsigned first, unsigned second) {
    if (first == 0x0A) return LF_COLUMN;
    const unsigned base = first == 0x82 ? BASE_HIRAGANA : first == 0x83 ? BASE_KATAKANA : BASE_MARK;
    return (second - base) & 0xFF;
}

constexpr bool arithmetic_gives_the_columns() {
    for (unsigned first : {0x0Au, 0x81u, 0x82u, 0x83u})
        for (unsigned second = 0; second < 256; ++second) {
            const unsigned column = TABLES.column[TABLES.kind[first]][second];
            if (column != NO_COLUMN && column != column_by_arithmetic(first, second)) return false;
        }
    return true;
}
static_assert(arithmetic_gives_the_columns());

// The pass's cursors, held in registers: the end of the input block and the
// free output [op, oe). The scan position itself is passed along.
struct cursors {
    const unsigned char* ie;
    unsigned char* op;
    unsigned char* oe;
};

struct scan_state {
    // Input before this has been written; the bytes from here to the scan
    // position are copied when the next code that needs a look comes.
    const unsigned char* copied;
    // The row of the open run (its script and the ending of its letters,
    // which end at op); 0 when none is open.
    std::size_t tail;
    // Capitalised styles: the first letter of the last run, written in the
    // style of the later letters and raised once that run is over.
    unsigned char* run_start;
    unsigned char* spare;  // where run_start points when no letter waits
};

// The bulk scan takes a step of 64 bytes while this many are at hand: the
// masks of a step and of the next one read 65 bytes each.
constexpr std::ptrdiff_t AT_HAND = 129;
// Pending bytes are copied once there are this many, so that what one step
// writes stays within the output room kept for it: its pending bytes and
// those of the step (copied 32 at a time), up to four full-width letters for
// each of its codes, CR LF for an LF.
constexpr std::ptrdiff_t PENDING_LIMIT = 256;
constexpr std::ptrdiff_t OUTPUT_ROOM = 1024;
static_assert(PENDING_LIMIT + 64 + 32 + 8 * 64 <= OUTPUT_ROOM);
// Bytes kept in the buffer when it is written out: a kana rewrites at most
// four letters back.
constexpr std::size_t OUTPUT_KEEP = 16;
// A step of 64 bytes is mostly kana when this many of its marked codes are
// followed directly by another (at most 31): real kana text, whose runs end
// every dozen kana or so, has about 28; the man pages have few such steps.
constexpr int DENSE_CODES = 24;

template <letter_style Style>
constexpr bool CAPITALISED = STYLE_FORMS[Style].first_add != STYLE_FORMS[Style].rest_add;
// What turns a run's first letter, written like the later ones, into its own.
template <letter_style Style>
constexpr auto RAISE = static_cast<unsigned char>(STYLE_FORMS[Style].first_add - STYLE_FORMS[Style].rest_add);

template <letter_style Style>
void raise_run_start(scan_state& st) {
    *st.run_start = static_cast<unsigned char>(*st.run_start + RAISE<Style>);
    st.run_start = st.spare;
}

// Writes out the output buffer but for its last bytes.
template <letter_style Style>
void make_output_room(scan_state& st, cursors& c, text_stream* out) {
    const std::less<const unsigned char*> before;
    const bool waiting = CAPITALISED<Style> && st.run_start != st.spare;
    // A first letter that is written out now is final: its run has more
    // letters after it than a kana reaches back.
    if (waiting && before(st.run_start, c.op - OUTPUT_KEEP)) raise_run_start<Style>(st);
    out->pos = c.op;
    const std::size_t moved = flush_output_keeping(out, OUTPUT_KEEP);
    if (CAPITALISED<Style> && st.run_start != st.spare) st.run_start -= moved;
    c.op = out->pos;
    c.oe = out->end;
}

inline void copy_32(unsigned char* to, const unsigned char* from) {
#ifdef __AVX2__
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)));
#elif defined(MORVEK_SIMD)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16)));
#else
    std::memcpy(to, from, 32);
#endif
}

// Copies the pending bytes before `to`; none of them is LF.
inline void copy_pending(scan_state& st, cursors& c, const unsigned char* to) {
    const std::size_t n = static_cast<std::size_t>(to - st.copied);
    if (n == 0) return;
    std::memcpy(c.op, st.copied, n);
    c.op += n;
    st.copied = to;
    st.tail = 0;
}

// The same where 32 bytes may be read past `to` and written past the copy:
// most stretches of copied bytes then take one step.
inline std::size_t copy_pending_fast(scan_state& st, cursors& c, const unsigned char* to) {
    const std::size_t n = static_cast<std::size_t>(to - st.copied);
    // 32 bytes a time: between the codes of Japanese text there are mostly
    // a few, and every byte written here is written again.
    copy_32(c.op, st.copied);
    for (std::size_t i = 32; i < n; i += 32) copy_32(c.op + i, st.copied + i);
    c.op += n;
    return n;
}

// The code at `at` that needs a look, after `pending` copied bytes: one
// look-up in the action table, and no branch on what the code is or whether
// a run goes on. A code that directly follows one of the open run is looked
// up in the run's row, where a kana of the run's script goes on with it, one
// of the other script starts a new run, and the long-vowel mark is dropped;
// after other bytes, in row 0, where a kana starts a run and the mark is
// dropped. An LF, alone or as a second byte, becomes CR LF and ends any run.
template <letter_style Style>
inline void take_code(scan_state& st, cursors& c, const unsigned char* at, std::size_t pending, std::size_t length,
                      std::size_t column) {
    // A mask rather than a choice: whether a run goes on is hard to predict.
    const std::size_t row = st.tail & (static_cast<std::size_t>(pending != 0) - 1);
    if constexpr (CAPITALISED<Style>) {
        const bool starts = RUN_STARTS.at[row + column];
        *st.run_start = static_cast<unsigned char>(*st.run_start + (starts ? RAISE<Style> : 0));
        st.run_start = starts ? c.op + (LETTER_BYTES<Style> - 1) : st.run_start;
    }
    const auto& a = STYLED_ACTIONS<Style>.at[row + column];
    c.op -= a.remove;
    std::memcpy(c.op, a.letters, sizeof a.letters);
    c.op += a.add;
    st.tail = a.next;
    st.copied = at + length;
}

// For each byte of a step that starts a code the pass looks at: the code's
// column in the action table and its length. The masks make them for all 64
// bytes at once, unless the step has no byte above 0x7F; at other bytes they
// mean nothing.
struct step_codes {
    unsigned char column[64];
    unsigned char length[64];
};

// The row after each code where it is the same whatever the row before,
// ROW_DEPENDS where it is not (after the vowels that may lengthen the vowel
// before them, and the long-vowel mark). Rows are the same in every style.
inline constexpr std::uint16_t ROW_DEPENDS = 0xFFFF;

struct rows_after {
    std::uint16_t after[CODE_COLUMNS];
};

constexpr rows_after build_rows_after() {
    rows_after t{};
    const auto& at = FORM_ACTIONS<STYLE_UPPER>.at;
    for (unsigned column = 0; column < CODE_COLUMNS; ++column) {
        const unsigned first = at[column].next;
        bool same = true;
        for (unsigned row = 0; row < RUN_ROWS * CODE_COLUMNS; row += CODE_COLUMNS)
            same = same && at[row + column].next == first;
        t.after[column] = static_cast<std::uint16_t>(same ? first : ROW_DEPENDS);
    }
    return t;
}

inline constexpr rows_after ROWS_AFTER = build_rows_after();
// か and カ are the same after anything, and so is LF; う and ウ are not
// (おう is O), nor is the mark.
static_assert(ROWS_AFTER.after[TABLES.column[2][0xA9]] != ROW_DEPENDS);
static_assert(ROWS_AFTER.after[TABLES.column[3][0x4A]] != ROW_DEPENDS);
static_assert(ROWS_AFTER.after[LF_COLUMN] == 0);
static_assert(ROWS_AFTER.after[TABLES.column[2][0xA4]] == ROW_DEPENDS);
static_assert(ROWS_AFTER.after[TABLES.column[3][0x45]] == ROW_DEPENDS);
static_assert(ROWS_AFTER.after[LONG_VOWEL_COLUMN] == ROW_DEPENDS);

// The codes of a step of mostly kana, where nearly every code directly
// follows the one before: the same as take_codes, with branches that are
// foreseen there. Where a code's row follows from the one before alone, the
// next look-up need not wait for this one.
template <letter_style Style>
inline void take_dense_codes(scan_state& st, cursors& c, const unsigned char* p, std::uint64_t events,
                             const step_codes& codes) {
    std::size_t row = st.tail;
    while (events != 0) {
        const auto i = static_cast<unsigned>(__builtin_ctzll(events));
        const unsigned char* at = p + i;
        events &= events - 1;
        if (at != st.copied) [[unlikely]] {
            copy_pending_fast(st, c, at);
            row = 0;
        }
        const std::size_t column = codes.column[i];
        if constexpr (CAPITALISED<Style>) {
            const bool starts = RUN_STARTS.at[row + column];
            *st.run_start = static_cast<unsigned char>(*st.run_start + (starts ? RAISE<Style> : 0));
            st.run_start = starts ? c.op + (LETTER_BYTES<Style> - 1) : st.run_start;
        }
        const auto& a = STYLED_ACTIONS<Style>.at[row + column];
        c.op -= a.remove;
        std::memcpy(c.op, a.letters, sizeof a.letters);
        c.op += a.add;
        const std::size_t after = ROWS_AFTER.after[column];
        if (after != ROW_DEPENDS) [[likely]]
            row = after;
        else
            row = a.next;
        st.copied = at + codes.length[i];
    }
    st.tail = row;
}

// The marked codes of one step (bit i of `events` stands for p + i), each
// after the bytes before it are copied; `LfsOnly` where only LFs are marked,
// and `codes` may not have been made.
template <letter_style Style, bool LfsOnly = false>
inline void take_codes(scan_state& st, cursors& c, const unsigned char* p, std::uint64_t events,
                       const step_codes& codes) {
    while (events != 0) {
        const auto i = static_cast<unsigned>(__builtin_ctzll(events));
        const unsigned char* at = p + i;
        events &= events - 1;
        const std::size_t pending = copy_pending_fast(st, c, at);
        if constexpr (LfsOnly)
            take_code<Style>(st, c, at, pending, 1, LF_COLUMN);
        else
            take_code<Style>(st, c, at, pending, codes.length[i], codes.column[i]);
    }
}

// For 64 bytes from p: the bytes that could lead a two-byte code, those that
// would lead a kana code or the long-vowel mark, and the LFs.
struct step_masks {
    std::uint64_t leadish;
    std::uint64_t marked;
    std::uint64_t lfs;
};

#ifdef MORVEK_SIMD
inline std::uint64_t mask_of(__m128i v) { return static_cast<std::uint16_t>(_mm_movemask_epi8(v)); }

// 0xFF in each byte of v from lo to hi.
inline __m128i in_range(__m128i v, unsigned lo, unsigned hi) {
    const __m128i d = _mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>(lo)));
    return _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(static_cast<char>(hi - lo))), d);
}

struct sse2_masks {
    static step_masks of(const unsigned char* p, step_codes* codes) {
        __m128i v4[4], lf4[4];
        step_masks m{0, 0, 0};
        for (int j = 0; j < 4; ++j) {
            v4[j] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * j));
            lf4[j] = _mm_cmpeq_epi8(v4[j], _mm_set1_epi8(0x0A));
            m.lfs |= mask_of(lf4[j]) << (16 * j);
        }
        // Plain ASCII needs only its LFs.
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(v4[0], v4[1]), _mm_or_si128(v4[2], v4[3]))) == 0) return m;
        for (int j = 0; j < 4; ++j) {
            const __m128i v = v4[j];
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * j + 1));
            const __m128i high = _mm_or_si128(
                in_range(v, 0x81, 0x9F), _mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8(static_cast<char>(0xE0))), v));
            const __m128i mark = _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0x81)));
            const __m128i hiragana = _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0x82)));
            const __m128i katakana = _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0x83)));
            const __m128i kana = _mm_or_si128(
                _mm_or_si128(_mm_and_si128(hiragana, in_range(next, 0x9F, 0xF1)),
                             _mm_and_si128(katakana, in_range(next, 0x40, 0x96))),
                _mm_and_si128(mark, _mm_cmpeq_epi8(next, _mm_set1_epi8(0x5B))));
            m.leadish |= mask_of(high) << (16 * j);
            m.marked |= mask_of(kana) << (16 * j);
            // Each code's column and length, as column_by_arithmetic says.
            const __m128i base = _mm_or_si128(
                _mm_or_si128(_mm_and_si128(hiragana, _mm_set1_epi8(static_cast<char>(BASE_HIRAGANA))),
                             _mm_and_si128(katakana, _mm_set1_epi8(static_cast<char>(BASE_KATAKANA)))),
                _mm_and_si128(mark, _mm_set1_epi8(static_cast<char>(BASE_MARK))));
            const __m128i lf = lf4[j];
            const __m128i col = _mm_or_si128(_mm_andnot_si128(lf, _mm_sub_epi8(next, base)),
                                             _mm_and_si128(lf, _mm_set1_epi8(static_cast<char>(LF_COLUMN))));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(codes->column + 16 * j), col);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(codes->length + 16 * j), _mm_add_epi8(_mm_set1_epi8(2), lf));
        }
        return m;
    }
};

#ifdef __AVX2__
// The AVX2 step reads the same from nibble tables (one shuffle looks up 32
// bytes): each table gives bits for a byte's high or its low nibble, and the
// byte has the bits that both give. A second byte's bits say in which
// stretch of kana second bytes it lies (HIRAGANA_9F: 0x9F, HIRAGANA_A0:
// 0xA0 to 0xEF, ...); a first byte's say which stretches it takes, so a code
// is marked where the two meet. A lead byte has LEAD_HIGH (0x90 to 0x9F,
// 0xE0 to 0xFF) or LEAD_8 (0x81 to 0x8F), which no second byte has.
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

// Every pair of bytes, against the scan tables.
constexpr bool nibbles_as_tables() {
    for (unsigned first = 0; first < 256; ++first)
        for (unsigned second = 0; second < 256; ++second) {
            const unsigned f = nibble_bits(NIBBLES.first_high, NIBBLES.first_low, first);
            const unsigned s = nibble_bits(NIBBLES.second_high, NIBBLES.second_low, second);
            if (((f & (LEAD_8 | LEAD_HIGH)) != 0) != is_lead(first) || (s & (LEAD_8 | LEAD_HIGH)) != 0) return false;
            const unsigned kind = TABLES.kind[first];
            const unsigned column = kind != 0 ? TABLES.column[kind][second] : NO_COLUMN;
            if (((f & s) != 0) != (column != NO_COLUMN)) return false;
            if (column != NO_COLUMN && column != ((second - NIBBLES.base[first & 15]) & 0xFF)) return false;
        }
    return true;
}
static_assert(nibbles_as_tables());

inline std::uint64_t mask_of(__m256i v) {
    return static_cast<std::uint32_t>(_mm256_movemask_epi8(v));
}

// A nibble table in both 16-byte lanes, since a shuffle looks up within its
// lane.
inline __m256i table_of(const unsigned char (&t)[16]) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t)));
}

// The same masks and codes, 32 bytes at a time, by the nibble tables.
struct avx2_masks {
    static step_masks of(const unsigned char* p, step_codes* codes) {
        const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        const __m256i lf_lo = _mm256_cmpeq_epi8(lo, _mm256_set1_epi8(0x0A));
        const __m256i lf_hi = _mm256_cmpeq_epi8(hi, _mm256_set1_epi8(0x0A));
        step_masks m{0, 0, mask_of(lf_lo) | mask_of(lf_hi) << 32};
        if (_mm256_movemask_epi8(_mm256_or_si256(lo, hi)) == 0) return m;
        const __m256i nibble = _mm256_set1_epi8(0x0F);
        for (int j = 0; j < 2; ++j) {
            const __m256i v = j == 0 ? lo : hi;
            const __m256i is_lf = j == 0 ? lf_lo : lf_hi;
            const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * j + 1));
            const __m256i v_low = _mm256_and_si256(v, nibble);
            const __m256i first = _mm256_and_si256(
                _mm256_shuffle_epi8(table_of(NIBBLES.first_high), _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble)),
                _mm256_shuffle_epi8(table_of(NIBBLES.first_low), v_low));
            const __m256i second = _mm256_and_si256(
                _mm256_shuffle_epi8(table_of(NIBBLES.second_high), _mm256_and_si256(_mm256_srli_epi16(next, 4), nibble)),
                _mm256_shuffle_epi8(table_of(NIBBLES.second_low), _mm256_and_si256(next, nibble)));
            // Adding with saturation moves into bit 7 whether the bits are
            // at least LEAD_8, and whether the two meet in any (those are
            // below LEAD_8).
            m.leadish |= mask_of(_mm256_adds_epu8(first, _mm256_set1_epi8(LEAD_8))) << (32 * j);
            m.marked |= mask_of(_mm256_adds_epu8(_mm256_and_si256(first, second), _mm256_set1_epi8(0x7F))) << (32 * j);
            const __m256i col = _mm256_sub_epi8(next, _mm256_shuffle_epi8(table_of(NIBBLES.base), v_low));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(codes->column + 32 * j),
                                _mm256_blendv_epi8(col, _mm256_set1_epi8(static_cast<char>(LF_COLUMN)), is_lf));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(codes->length + 32 * j),
                                _mm256_add_epi8(_mm256_set1_epi8(2), is_lf));
        }
        return m;
    }
};
using simd_masks = avx2_masks;
#else
using simd_masks = sse2_masks;
#endif
#endif

// Of the bytes that could lead a two-byte code (bit i of `leadish`), those
// that do, when bit 0 starts a code. The byte after one that cannot lead
// always starts a code, so in each stretch of possible lead bytes the codes
// alternate from its start: its 1st, 3rd, 5th ... byte leads. Adding a
// stretch's first bit to the mask carries through the stretch and clears it,
// so adding the first bits that stand at even places clears exactly the
// stretches that start there.
constexpr std::uint64_t lead_bytes(std::uint64_t leadish) {
    constexpr std::uint64_t EVEN = 0x5555555555555555u;
    const std::uint64_t firsts = leadish & ~(leadish << 1);
    const std::uint64_t odd_stretches = (leadish + (firsts & EVEN)) & leadish;
    const std::uint64_t even_stretches = leadish ^ odd_stretches;
    return (even_stretches & EVEN) | (odd_stretches & ~EVEN);
}
static_assert(lead_bytes(0b0111) == 0b0101);  // lead, second, lead
static_assert(lead_bytes(0b1110) == 0b1010);  // after a one-byte code
static_assert(lead_bytes(0b1101'1011) == 0b0100'1001);
static_assert(lead_bytes(~std::uint64_t{0}) == 0x5555555555555555u);

// Scans 64 bytes at a time while AT_HAND are at hand: one set of masks
// gives every code in them that needs a look. Returns where it stopped, at
// the start of a code.
//
// A step makes the masks of the next step before it takes its own codes.
// They do not wait for the codes, so the processor makes them while it works
// through the codes, and the next step's codes can start as soon as these
// are done: the branch that ends them is hard to foresee, and what follows
// it waits for it.
template <letter_style Style, class Masks>
inline const unsigned char* scan_steps(scan_state& state, cursors& cur, const unsigned char* p, text_stream* out) {
    // The masks read 65 bytes, and the next step's as many again.
    static_assert(AT_HAND >= 64 + 65);
    if (cur.ie - p < AT_HAND) return p;
    // Local copies, whose addresses are never taken, stay in registers:
    // letters written through c.op cannot change them.
    scan_state st = state;
    cursors c = cur;
    step_codes codes[2];
    step_codes* now = &codes[0];
    step_codes* then = &codes[1];
    step_masks m = Masks::of(p, now);
    for (;;) {
        if (c.oe - c.op < OUTPUT_ROOM) {
            state = st;
            cur = c;
            make_output_room<Style>(state, cur, out);
            st = state;
            c = cur;
        }
        step_masks m_next;
        if ((m.leadish | m.marked) == 0) {
            // Plain ASCII, or at least nothing but LFs to look at.
            m_next = Masks::of(p + 64, then);
            take_codes<Style, true>(st, c, p, m.lfs, *now);
            p += 64;
        } else {
            const std::uint64_t leads = lead_bytes(m.leadish);
            // A code that straddles the 64 bytes is left for the next step.
            const std::uint64_t straddles = leads >> 63;
            const std::uint64_t events = ((m.marked & leads) | m.lfs) & ~(straddles << 63);
            const unsigned char* next = p + 64 - straddles;
            m_next = Masks::of(next, then);
            if (__builtin_popcountll(events & events >> 2) >= DENSE_CODES)
                take_dense_codes<Style>(st, c, p, events, *now);
            else
                take_codes<Style>(st, c, p, events, *now);
            p = next;
        }
        if (p - st.copied > PENDING_LIMIT) copy_pending(st, c, p);
        if (c.ie - p < AT_HAND) break;
        m = m_next;
        std::swap(now, then);
    }
    state = st;
    cur = c;
    return p;
}

template <letter_style Style>
const unsigned char* scan_blocks(scan_state& st, cursors& c, const unsigned char* p, text_stream* out) {
#ifdef MORVEK_SIMD
    return scan_steps<Style, simd_masks>(st, c, p, out);
#else
    (void)st, (void)c, (void)out;
    return p;
#endif
}

// Code by code: the last bytes of each input block, and everything in the
// scalar build. Returns where it stopped: at the last byte of the block, or
// at its end.
template <letter_style Style>
const unsigned char* scan_codes(scan_state& st, cursors& c, const unsigned char* p, text_stream* out) {
    while (c.ie - p >= 2) {
        if (c.oe - c.op < OUTPUT_ROOM) make_output_room<Style>(st, c, out);
        const unsigned b = p[0];
        // Whatever follows a lead byte is its second byte, even LF.
        const unsigned char* at = TABLES.lead[b] && p[1] == 0x0A ? p + 1 : p;
        const unsigned kind = *at == 0x0A ? 0 : TABLES.kind[b];
        const unsigned column = *at == 0x0A || kind != 0 ? TABLES.column[kind][p[1]] : NO_COLUMN;
        p += TABLES.lead[b] ? 2 : 1;
        if (column != NO_COLUMN) {
            const std::size_t pending = static_cast<std::size_t>(at - st.copied);
            copy_pending(st, c, at);
            take_code<Style>(st, c, at, pending, TABLES.length[*at], column);
        }
        if (p - st.copied > PENDING_LIMIT) copy_pending(st, c, p);
    }
    return p;
}

// Out of line: inlined together into the choice of style, the six passes
// share one function, and GCC keeps the hot loops' values less well.
template <letter_style Style>
[[gnu::noinline]] void convert_in_style(text_stream* in, text_stream* out) {
    unsigned char spare = 0;
    scan_state st{};
    st.spare = st.run_start = &spare;
    cursors c{in->end, out->pos, out->end};
    const unsigned char* p = in->pos;
    st.copied = p;
    for (;;) {
        p = scan_blocks<Style>(st, c, p, out);
        p = scan_codes<Style>(st, c, p, out);
        // Two bytes at hand make every code whole; only the last byte of
        // the input may stand alone, and then it is written as it is.
        copy_pending(st, c, p);
        in->pos = const_cast<unsigned char*>(p);
        const bool whole = fill_input(in, 2);
        p = st.copied = in->pos;
        c.ie = in->end;
        if (!whole) break;
    }
    if constexpr (CAPITALISED<Style>) raise_run_start<Style>(st);
    out->pos = c.op;
    if (p != c.ie) write_text_byte(out, *p++);
    in->pos = const_cast<unsigned char*>(p);
}

inline void convert_in_any_style(text_stream* in, text_stream* out, letter_style style) {
    switch (style) {
    case STYLE_UPPER: return convert_in_style<STYLE_UPPER>(in, out);
    case STYLE_LOWER: return convert_in_style<STYLE_LOWER>(in, out);
    case STYLE_CAPITAL: return convert_in_style<STYLE_CAPITAL>(in, out);
    case STYLE_WIDE_LOWER: return convert_in_style<STYLE_WIDE_LOWER>(in, out);
    case STYLE_WIDE_UPPER: return convert_in_style<STYLE_WIDE_UPPER>(in, out);
    case STYLE_WIDE_CAPITAL: return convert_in_style<STYLE_WIDE_CAPITAL>(in, out);
    }
}

}  // namespace

// The pass as scanner_avx2.cpp builds it.
void convert_stream_avx2(text_stream* in, text_stream* out, letter_style style);
