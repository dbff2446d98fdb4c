// The pass, included by one source for each implementation (scan_scalar.cpp,
// scan_sse2.cpp, scan_avx2.cpp), each with its own masks for the 64-byte
// steps or none. The source names its implementation first
// (MORVEK_IMPLEMENTATION), and everything here is compiled into that
// namespace, so that each source keeps its own copy, built for its own
// instruction set.
//
// What the pass must look at: kana codes, the long-vowel mark and, in DOS
// text, LF (which becomes CR LF) and CR LF. Every other byte is copied as it
// is, in bulk, from `copied` up to the next of them. A run's letters are
// written straight into the output, styled; the last of them stay within
// reach of a later kana of the run, which may rewrite them.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#ifdef __SSE2__
#include <immintrin.h>
#endif

#include "converter/kana_actions.h"
#include "converter/transform.h"

#ifndef MORVEK_IMPLEMENTATION
#error "define MORVEK_IMPLEMENTATION, the implementation's namespace, before including scan.h"
#endif

namespace morvek::MORVEK_IMPLEMENTATION {

// Lead bytes: 0x81 to 0x9F and 0xE0 to 0xFF. 0x80 and the half-width
// katakana 0xA0 to 0xDF are one-byte codes.
constexpr bool is_lead(unsigned b) { return (b >= 0x81 && b <= 0x9F) || b >= 0xE0; }

constexpr unsigned char LF = 0x0A, CR = 0x0D, CTRL_Z = 0x1A;

// The bytes of a kana code and of the long-vowel mark.
template <text_encoding Enc>
inline constexpr int CODE_LENGTH = Enc == ENCODING_SHIFT_JIS ? 2 : 3;

// The pass's cursors, held in registers: the end of the input and the free
// output [op, oe). The scan position itself is passed along.
struct cursors {
    const unsigned char* ie;
    unsigned char* op;
    unsigned char* oe;
};

struct scan_state {
    // Input before this has been written; the bytes from here to the scan
    // position are copied when the next code that needs a look comes. No
    // LF or CR is among them in DOS text.
    const unsigned char* copied;
    // The row of the open run (its script and the ending of its letters,
    // which end at op); 0 when none is open.
    std::size_t tail;
    bool dos;
    bool ended;
};

// The bulk scan takes a step of 64 bytes while this many are at hand: the
// masks of a step and of the next one read 66 bytes each (a UTF-8 code's
// two bytes after its first).
constexpr std::ptrdiff_t AT_HAND = 136;
// Pending bytes are copied once there are this many. A step of n bytes
// writes at most its pending bytes and four bytes for each of its own (a
// kana's letters, CR LF for LF), and up to SLACK bytes past them: pending
// bytes are copied 32 at a time, and a code's letters all four at once. A
// whole step is taken only with output capacity for that.
constexpr std::ptrdiff_t PENDING_LIMIT = 256;
constexpr std::ptrdiff_t SLACK = 32;
constexpr std::ptrdiff_t OUTPUT_ROOM = PENDING_LIMIT + 4 * 64 + SLACK;
static_assert(4 * 3 <= SLACK, "a code's letters, written at once");
// A partial step is taken for this many bytes or more: the input's last
// bytes, or as many as the output capacity left allows.
constexpr std::ptrdiff_t PARTIAL_LEAST = 8;
// A step of 64 bytes is mostly kana when this many of its marked codes are
// followed directly by another (at most 31): real kana text, whose runs end
// every dozen kana or so, has about 28; the man pages have few such steps.
constexpr int DENSE_CODES = 24;
constexpr int DENSE_CODES_UTF8 = 16;

// The wide capitalised styles raise a run's first letter where FIRST_LETTER
// marks an action: as the bytes of a letter read as a little-endian number,
// the upper case is the lower case plus RAISE_FIRST (82 81+i less 0x21 in its
// second byte in Shift-JIS; EF BD 81+i less one in its second byte and plus
// 0x20 in its third in UTF-8, EF BC A1+i). No byte carries into another, so
// the number may hold the letters after it too.
static_assert(std::endian::native == std::endian::little, "the letters are raised as little-endian numbers");

template <form_index Form>
inline constexpr std::uint64_t RAISE_FIRST = [] {
    std::uint64_t d = 0;
    for (int i = 0; i < LETTER_FORMS[Form].bytes; ++i) {
        const unsigned r = LETTER_FORMS[Form].raise[i];
        d += static_cast<std::uint64_t>(r < 0x80 ? r : r - 0x100ull) << (8 * i);
    }
    return d;
}();

// RAISE_FIRST added to the bytes of each letter gives what the raise of each
// byte gives.
template <form_index Form>
constexpr bool raise_first_is_bytewise() {
    constexpr letter_form f = LETTER_FORMS[Form];
    for (unsigned x = 'A'; x <= 'Z'; ++x) {
        unsigned char bytes[3] = {f.prefix[0], f.prefix[1], 0};
        bytes[f.bytes - 1] = static_cast<unsigned char>(x + f.add);
        std::uint64_t packed = 0;
        for (int i = 0; i < f.bytes; ++i) packed |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
        packed += RAISE_FIRST<Form>;
        for (int i = 0; i < f.bytes; ++i)
            if (((packed >> (8 * i)) & 0xFF) != ((bytes[i] + f.raise[i]) & 0xFFu)) return false;
        if ((packed >> (8 * f.bytes)) != 0) return false;
    }
    return true;
}
static_assert(raise_first_is_bytewise<FORM_SJIS_WIDE_LOWER>() && raise_first_is_bytewise<FORM_UTF8_WIDE_LOWER>());

// An action's letters written at `at`, in the wide capitalised styles with a
// marked first letter raised, by a mask from the action rather than a
// branch: whether a run starts at a code is hard to predict.
template <letter_style Style, form_index Form, std::size_t N>
[[gnu::always_inline]] inline void write_letters(unsigned char* at, const unsigned char (&letters)[N],
                                                 std::uint8_t add) {
    if constexpr (MARKS_FIRST_LETTERS<Form> && CAPITALISED<Style>) {
        constexpr std::size_t HEAD = N < 8 ? N : 8;
        using word = std::conditional_t<HEAD == 8, std::uint64_t, std::uint32_t>;
        static_assert(FIRST_LETTER == 0x80, "the mark is the sign of add");
        const auto first = static_cast<word>(static_cast<std::int32_t>(static_cast<std::int8_t>(add)) >> 7);
        word head;
        std::memcpy(&head, letters, HEAD);
        head = static_cast<word>(head + (static_cast<word>(RAISE_FIRST<Form>) & first));
        std::memcpy(at, &head, HEAD);
        if constexpr (N > HEAD) std::memcpy(at + HEAD, letters + HEAD, N - HEAD);
    } else {
        std::memcpy(at, letters, N);
    }
}

// The bytes an action adds, without the mark.
template <form_index Form>
[[gnu::always_inline]] inline std::size_t added(std::uint8_t add) {
    if constexpr (MARKS_FIRST_LETTERS<Form>)
        return add & ~FIRST_LETTER & 0xFFu;
    else
        return add;
}

// Copies the pending bytes before `to`.
inline void copy_pending(scan_state& st, cursors& c, const unsigned char* to) {
    const std::size_t n = static_cast<std::size_t>(to - st.copied);
    if (n == 0) return;
    std::memcpy(c.op, st.copied, n);
    c.op += n;
    st.copied = to;
    st.tail = 0;
}

inline void copy_32(unsigned char* to, const unsigned char* from) {
#ifdef __AVX2__
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)));
#elif defined(__SSE2__)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16)));
#else
    std::memcpy(to, from, 32);
#endif
}

// Up to a few hundred bytes copied in place, without a call: overlapping
// stores of 32, 16, 8 or 4 bytes, none of which reads or writes past the n.
inline void copy_short(unsigned char* to, const unsigned char* from, std::size_t n) {
    if (n >= 32) {
        for (std::size_t i = 0; i + 32 < n; i += 32) copy_32(to + i, from + i);
        copy_32(to + n - 32, from + n - 32);
    } else if (n >= 16) {
        std::memcpy(to, from, 16);
        std::memcpy(to + n - 16, from + n - 16, 16);
    } else if (n >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n > 0) {
        to[0] = from[0];
        to[n / 2] = from[n / 2];
        to[n - 1] = from[n - 1];
    }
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

// The action of the code in `column` after `row`, applied: the letters it
// rewrites removed, and its own written at op (all of its four, for speed).
// Returns the action, which holds the next row.
template <letter_style Style, form_index Form>
inline const auto& apply_action(cursors& c, std::size_t row, std::size_t column) {
    const auto& a = FORM_ACTIONS<Form>.at[row + column];
    c.op -= a.remove;
    write_letters<Style, Form>(c.op, a.letters, a.add);
    c.op += added<Form>(a.add);
    return a;
}

// The code at `at` that needs a look, after `pending` copied bytes: one
// look-up in the action table, and no branch on what the code is or whether
// a run goes on. A code that directly follows one of the open run is looked
// up in the run's row, where a kana of the run's script goes on with it, one
// of the other script starts a new run, and the long-vowel mark is dropped;
// after other bytes, in row 0, where a kana starts a run and the mark is
// dropped. An LF, alone, as a second byte or after a CR, becomes CR LF and
// ends any run.
template <letter_style Style, form_index Form>
inline void take_code(scan_state& st, cursors& c, const unsigned char* at, std::size_t pending, std::size_t length,
                      std::size_t column) {
    // A mask rather than a choice: whether a run goes on is hard to predict.
    const std::size_t row = st.tail & (static_cast<std::size_t>(pending != 0) - 1);
    st.tail = apply_action<Style, Form>(c, row, column).next;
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

// The codes of a step of mostly kana, where nearly every code directly
// follows the one before: the same as take_codes, with branches that are
// foreseen there. Where a code's row follows from the one before alone, the
// next look-up need not wait for this one.
template <letter_style Style, form_index Form>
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
        const auto& a = apply_action<Style, Form>(c, row, column);
        const std::size_t after = ROWS_AFTER<Form>.after[column];
        if (after != ROW_DEPENDS) [[likely]]
            row = after;
        else
            row = a.next;
        st.copied = at + codes.length[i];
    }
    st.tail = row;
}

// The marked codes of one step (bit i of `events` stands for p + i), each
// after the bytes before it are copied.
template <letter_style Style, form_index Form>
inline void take_codes(scan_state& st, cursors& c, const unsigned char* p, std::uint64_t events,
                       const step_codes& codes) {
    while (events != 0) {
        const auto i = static_cast<unsigned>(__builtin_ctzll(events));
        const unsigned char* at = p + i;
        events &= events - 1;
        const std::size_t pending = copy_pending_fast(st, c, at);
        take_code<Style, Form>(st, c, at, pending, codes.length[i], codes.column[i]);
    }
}

// The same where only LFs and CR LFs (bits of `crlfs`) are marked, and the
// step's codes may not have been made.
template <letter_style Style, form_index Form>
inline void take_line_ends(scan_state& st, cursors& c, const unsigned char* p, std::uint64_t events,
                           std::uint64_t crlfs) {
    while (events != 0) {
        const auto i = static_cast<unsigned>(__builtin_ctzll(events));
        const unsigned char* at = p + i;
        events &= events - 1;
        const std::size_t pending = copy_pending_fast(st, c, at);
        take_code<Style, Form>(st, c, at, pending, 1 + (crlfs >> i & 1), LF_COLUMN);
    }
}

// For 64 bytes from p: the bytes that could lead a two-byte code (Shift-JIS),
// those that start a kana code or the long-vowel mark (in Shift-JIS where the
// byte leads), and in DOS text the LFs, the CRs, the CRs followed by LF, and
// what the steps leave to the pass code by code: a Ctrl-Z, and a CR followed
// by anything but LF (the one CR whose dropping can make a kana of the bytes
// around it, or change where codes start).
struct step_masks {
    std::uint64_t leadish;
    std::uint64_t marked;
    std::uint64_t lfs;
    std::uint64_t crs;
    std::uint64_t crlfs;
    std::uint64_t odd;
};

// The bases of a Shift-JIS code's column, by its first byte: second byte
// less the base, modulo 256.
constexpr unsigned BASE_HIRAGANA = 0x9F;
constexpr unsigned BASE_KATAKANA = (0x40 - KATAKANA_COLUMNS) & 0xFF;
constexpr unsigned BASE_MARK = (0x5B - LONG_VOWEL_COLUMN) & 0xFF;

constexpr unsigned sjis_column_by_arithmetic(unsigned first, unsigned second) {
    const unsigned base = first == 0x82 ? BASE_HIRAGANA : first == 0x83 ? BASE_KATAKANA : BASE_MARK;
    return (second - base) & 0xFF;
}

constexpr bool arithmetic_gives_the_columns() {
    for (unsigned first : {0x81u, 0x82u, 0x83u})
        for (unsigned second = 0; second < 256; ++second) {
            const unsigned column = sjis_column(first, second);
            if (column != NO_COLUMN && column != sjis_column_by_arithmetic(first, second)) return false;
        }
    return true;
}
static_assert(arithmetic_gives_the_columns());

// A UTF-8 code's column, and whether it is one, as the SIMD steps make them
// from any second and third byte: the code point's last eight bits less
// ぁ's, one more from ム on, and the checks of the bytes and of that.
constexpr unsigned utf8_point_column(unsigned second, unsigned third) {
    return ((((second << 6) & 0xC0) | (third & 0x3F)) - FIRST_KANA_POINT) & 0xFF;
}
constexpr unsigned MU_RAW = KATAKANA_MU_POINT - FIRST_KANA_POINT;
constexpr unsigned LAST_KATAKANA_RAW = 0x30F6 - FIRST_KANA_POINT;

constexpr unsigned utf8_column_by_arithmetic(unsigned second, unsigned third) {
    const unsigned raw = utf8_point_column(second, third);
    return raw + (raw >= MU_RAW && raw <= LAST_KATAKANA_RAW ? 1 : 0);
}

constexpr bool utf8_kana_by_arithmetic(unsigned second, unsigned third) {
    const unsigned raw = utf8_point_column(second, third);
    return second >= 0x81 && second <= 0x83 && third >= 0x80 && third <= 0xBF &&
           (raw < static_cast<unsigned>(HIRAGANA_CODES) ||
            (raw >= static_cast<unsigned>(KATAKANA_COLUMNS) && raw <= LAST_KATAKANA_RAW) ||
            raw == static_cast<unsigned>(LONG_VOWEL_COLUMN));
}

template <unsigned Second>
constexpr bool utf8_arithmetic_gives_the_columns() {
    for (unsigned third = 0; third < 256; ++third) {
        const unsigned column = utf8_column(Second, third);
        if (utf8_kana_by_arithmetic(Second, third) != (column != NO_COLUMN)) return false;
        if (column != NO_COLUMN && column != utf8_column_by_arithmetic(Second, third)) return false;
    }
    return true;
}
static_assert(utf8_arithmetic_gives_the_columns<0x80>());
static_assert(utf8_arithmetic_gives_the_columns<0x81>());
static_assert(utf8_arithmetic_gives_the_columns<0x82>());
static_assert(utf8_arithmetic_gives_the_columns<0x83>());
static_assert(utf8_arithmetic_gives_the_columns<0x84>());

// The rest of a step's DOS text masks from those of its LFs, CRs and Ctrl-Zs
// (`crs` and `ctrl_zs`, found only where the step has either): the CRs
// followed by LF, and what the step leaves to the pass code by code. p[64]
// is the byte after the step.
[[gnu::always_inline]] inline void finish_line_ends(step_masks& m, std::uint64_t crs, std::uint64_t ctrl_zs, const unsigned char* p) {
    m.crs = crs;
    m.crlfs = crs & (m.lfs >> 1 | static_cast<std::uint64_t>(p[64] == LF) << 63);
    m.odd = ctrl_zs | (crs & ~m.crlfs);
}

// In UTF-8 also an E3 among a step's last two bytes with a CR after it past
// the step: dropping the CR could make a kana of the E3, which the step would
// already have copied.
[[gnu::always_inline]] inline void utf8_cr_after_step(step_masks& m, const unsigned char* p) {
    if ((p[64] == CR || p[65] == CR) && (p[63] == 0xE3 || (p[62] == 0xE3 && p[64] == CR))) m.odd |= 1ull << 63;
}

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

// What a step takes, from its masks: the codes and line ends it looks at
// (bit i for p + i), and how many of its bytes it consumes (64, less a code
// that straddles its end and is left for the next step). `codes` is false
// where only line ends are marked, and the step's codes may not have been
// made; `dense` where it is mostly kana.
struct step_plan {
    std::uint64_t events;
    std::uint64_t crlfs;
    int length;
    bool codes;
    bool dense;
};

template <text_encoding Enc>
[[gnu::always_inline]] inline step_plan plan_step(const step_masks& m) {
    step_plan s{};
    s.crlfs = m.crlfs;
    // A CR LF that straddles the 64 bytes is left for the next step.
    std::uint64_t straddles = m.crlfs >> 63;
    const std::uint64_t line_ends = m.crs == 0 ? m.lfs : (m.lfs & ~(m.crs << 1)) | m.crlfs;
    if ((m.leadish | m.marked) == 0) {
        // Plain text, or at least nothing but line ends to look at.
        s.events = line_ends & ~(straddles << 63);
    } else {
        std::uint64_t marked = m.marked;
        if constexpr (Enc == ENCODING_SHIFT_JIS) {
            // A code that straddles the 64 bytes is left for the next step.
            // A CR LF as a code's second byte is LF as its second byte: CR
            // LF is written, and the next code starts after it.
            const std::uint64_t leads = lead_bytes(m.leadish);
            straddles |= leads >> 63;
            marked &= leads;
        }
        // A UTF-8 code that straddles them is taken here: the masks read its
        // bytes, and the next step starts within it.
        s.events = (marked | line_ends) & ~(straddles << 63);
        s.codes = true;
        constexpr int step = CODE_LENGTH<Enc>;
        s.dense = __builtin_popcountll(s.events & s.events >> step) >= (step == 2 ? DENSE_CODES : DENSE_CODES_UTF8);
    }
    s.length = 64 - static_cast<int>(straddles);
    return s;
}

// The same step cut to its first `bytes` (at most 64): the events before
// the cut, which falls before any code, CR LF or UTF-8 sequence that the
// first `bytes` cut short, so that none of the bytes after it are looked at.
template <text_encoding Enc>
[[gnu::always_inline]] inline void cut_step(step_plan& s, const step_masks& m, const unsigned char* p, int bytes) {
    int cut = bytes;
    if constexpr (Enc == ENCODING_SHIFT_JIS) {
        if (cut > 0 && (lead_bytes(m.leadish) >> (cut - 1) & 1) != 0) --cut;
    }
    if (cut > 0 && (m.crlfs >> (cut - 1) & 1) != 0) --cut;
    if constexpr (Enc == ENCODING_UTF8) {
        if (cut > 0 && p[cut - 1] == 0xE3)
            cut -= 1;
        else if (cut > 1 && p[cut - 2] == 0xE3)
            cut -= 2;
    }
    if (cut < 64) s.events &= (std::uint64_t{1} << cut) - 1;
    s.length = cut;
}

template <letter_style Style, form_index Form>
[[gnu::always_inline]] inline void take_step(scan_state& st, cursors& c, const unsigned char* p, const step_plan& s,
                                             const step_codes& codes) {
    if (!s.codes)
        take_line_ends<Style, Form>(st, c, p, s.events, s.crlfs);
    else if (s.dense)
        take_dense_codes<Style, Form>(st, c, p, s.events, codes);
    else
        take_codes<Style, Form>(st, c, p, s.events, codes);
}

// Scans 64 bytes at a time while AT_HAND bytes and OUTPUT_ROOM output
// capacity are available: one set of masks gives every code in them that
// needs a look. Returns where it stopped, at the start of a code; there
// `*odd` says whether it stopped at a step that it leaves to the pass code
// by code.
//
// A step makes the masks of the next step before it takes its own codes.
// They do not wait for the codes, so the processor makes them while it works
// through the codes, and the next step's codes can start as soon as these
// are done: the branch that ends them is hard to predict, and what follows
// it waits for it.
template <text_encoding Enc, letter_style Style, class Masks, bool Dos>
inline const unsigned char* scan_steps(scan_state& state, cursors& cur, const unsigned char* p, bool* odd) {
    constexpr form_index Form = FORM_OF<Enc, Style>;
    // The masks read 66 bytes, and the next step's as many again.
    static_assert(AT_HAND >= 64 + 66);
    *odd = false;
    if (cur.ie - p < AT_HAND || cur.oe - cur.op < OUTPUT_ROOM) return p;
    // Local copies, whose addresses are never taken, stay in registers:
    // letters written through c.op cannot change them.
    scan_state st = state;
    cursors c = cur;
    step_codes codes[2];
    step_codes* now = &codes[0];
    step_codes* then = &codes[1];
    step_masks m = Masks::template of<Enc, Dos>(p, now);
    for (;;) {
        if (m.odd != 0) {
            *odd = true;
            break;
        }
        const step_plan s = plan_step<Enc>(m);
        const unsigned char* next = p + s.length;
        const step_masks m_next = Masks::template of<Enc, Dos>(next, then);
        take_step<Style, Form>(st, c, p, s, *now);
        p = next;
        if (p - st.copied > PENDING_LIMIT) copy_pending(st, c, p);
        if (c.ie - p < AT_HAND || c.oe - c.op < OUTPUT_ROOM) break;
        m = m_next;
        std::swap(now, then);
    }
    state = st;
    cur = c;
    return st.copied > p ? st.copied : p;
}

// Steps over fewer bytes than scan_steps needs: the input's last bytes, or
// as many as the output capacity left allows (four for each byte and SLACK),
// the last step cut short. Where fewer than its masks read follow, the
// bytes are read from a copy with zeros after them, which start no code
// and end none. Small pieces of input, and the end of the output capacity,
// then take the same masks as the rest. Returns where it stopped, at the
// start of a code, after which the pass goes on code by code; `*odd` as
// scan_steps.
template <text_encoding Enc, letter_style Style, class Masks, bool Dos>
inline const unsigned char* scan_partial(scan_state& state, cursors& cur, const unsigned char* p, bool* odd) {
    constexpr form_index Form = FORM_OF<Enc, Style>;
    constexpr std::ptrdiff_t MASK_READS = 66;
    *odd = false;
    const std::ptrdiff_t pending = p - state.copied;
    if (cur.oe - cur.op < pending + 4 * PARTIAL_LEAST + SLACK) return p;
    std::ptrdiff_t bytes = (cur.oe - cur.op - pending - SLACK) / 4;
    if (cur.ie - p < bytes) bytes = cur.ie - p;
    if (bytes < PARTIAL_LEAST) return p;
    copy_pending(state, cur, p);
    // The copy holds fewer than AT_HAND bytes, or fewer than MASK_READS
    // past those the output capacity allows (less than OUTPUT_ROOM / 4),
    // and zeros for the reads of the masks and of copy_pending_fast past
    // them.
    static_assert(AT_HAND <= OUTPUT_ROOM / 4 + MASK_READS);
    constexpr std::size_t ZEROED = (MASK_READS + SLACK + 31) / 32 * 32;
    alignas(32) unsigned char padded[OUTPUT_ROOM / 4 + MASK_READS + ZEROED];
    const unsigned char* from = p;
    if (cur.ie - p < bytes + MASK_READS) {
        const std::size_t have = static_cast<std::size_t>(cur.ie - p);
        copy_short(padded, p, have);
        // 32 bytes a store: GCC makes a memset of this size, or a loop
        // of stores, into rep stosq, which takes longer to start.
        static constexpr unsigned char ZEROS[32] = {};
        static_assert(ZEROED == 4 * 32);
        copy_32(padded + have, ZEROS);
        copy_32(padded + have + 32, ZEROS);
        copy_32(padded + have + 64, ZEROS);
        copy_32(padded + have + 96, ZEROS);
        from = padded;
    }
    scan_state st = state;
    cursors c = cur;
    st.copied = from;
    step_codes codes;
    const unsigned char* q = from;
    for (const unsigned char* end = from + bytes; q < end;) {
        const step_masks m = Masks::template of<Enc, Dos>(q, &codes);
        if (m.odd != 0) {
            *odd = true;
            break;
        }
        // Every step cut before a code that reaches past it, so that the
        // output stays within four bytes for each byte.
        step_plan s = plan_step<Enc>(m);
        cut_step<Enc>(s, m, q, end - q < 64 ? static_cast<int>(end - q) : 64);
        take_step<Style, Form>(st, c, q, s, codes);
        if (s.length == 0) break;
        q += s.length;
    }
    // The bytes after the last code of the copy are copied now (32 at a
    // time: the capacity has SLACK to spare, and the copy zeros after its
    // bytes), and the pass goes on in the input.
    if (st.copied < q) {
        copy_pending_fast(st, c, q);
        st.copied = q;
        st.tail = 0;
    }
    const unsigned char* at = p + (st.copied - from);
    st.copied = at;
    state = st;
    cur = c;
    return at;
}

// The byte that DOS text delivers at q, before `end`: a CR is dropped and
// the byte after it taken as it is, and any other Ctrl-Z ends the input.
// NEED_MORE where the bytes at hand end first, ENDED at a Ctrl-Z; `*after`
// is where the byte's raw bytes end.
constexpr int NEED_MORE = -1, ENDED = -2;

inline int delivered(const unsigned char* q, const unsigned char* end, bool dos, const unsigned char** after) {
    if (q == end) return NEED_MORE;
    if (dos && (*q == CR || *q == CTRL_Z)) {
        if (*q == CTRL_Z) return ENDED;
        if (q + 1 == end) return NEED_MORE;
        *after = q + 2;
        return q[1];
    }
    *after = q + 1;
    return *q;
}

// One code from q: its column (NO_COLUMN for a code that is copied), the
// bytes it delivers, and where its raw bytes end. False where it cannot tell
// before more input comes.
struct scanned_code {
    unsigned column;
    int count;
    unsigned char bytes[2];
    const unsigned char* end;
    bool ends_input;  // a Ctrl-Z follows the bytes delivered
};

template <text_encoding Enc>
inline bool scan_code(const unsigned char* q, const unsigned char* end, bool dos, bool at_end, scanned_code* code) {
    const unsigned char* after = q;
    const int b = delivered(q, end, dos, &after);
    code->column = NO_COLUMN;
    code->count = 0;
    code->ends_input = false;
    if (b == ENDED) {
        code->end = end;
        code->ends_input = true;
        return true;
    }
    if (b == NEED_MORE) {
        // At the end of the input only a CR can be left, and it is dropped.
        code->end = end;
        return at_end;
    }
    code->count = 1;
    code->bytes[0] = static_cast<unsigned char>(b);
    code->end = after;
    const unsigned char* after2 = after;
    if constexpr (Enc == ENCODING_SHIFT_JIS) {
        // Whatever follows a lead byte is its second byte, even LF; a lead
        // byte at the end of the input stands alone.
        if (!is_lead(static_cast<unsigned>(b))) return true;
        const int t = delivered(after, end, dos, &after2);
        if (t == NEED_MORE) {
            if (!at_end) return false;
            code->end = end;
        } else if (t == ENDED) {
            code->ends_input = true;
            code->end = end;
        } else {
            code->count = 2;
            code->bytes[1] = static_cast<unsigned char>(t);
            code->end = after2;
            const unsigned first = static_cast<unsigned>(b) - 0x81;
            code->column = first < 3 ? COLUMNS.sjis[first][t] : NO_COLUMN;
        }
    } else {
        // Only E3 can start a kana; any other byte, and an E3 that starts
        // none, is copied alone and scanning goes on after it.
        if (b != 0xE3) return true;
        const int s = delivered(after, end, dos, &after2);
        if (s == NEED_MORE) return at_end;
        if (s < 0x81 || s > 0x83) return true;
        const unsigned char* after3 = after2;
        const int t = delivered(after2, end, dos, &after3);
        if (t == NEED_MORE) return at_end;
        if (t < 0x80 || t > 0xBF) return true;
        const unsigned column = COLUMNS.utf8[s - 0x81][t - 0x80];
        if (column != NO_COLUMN) {
            code->column = column;
            code->end = after3;
        }
    }
    return true;
}

// Code by code, writing exactly what fits: the last bytes of the input, the
// steps the bulk scan leaves, the end of the room, and everything in the
// scalar implementation. From the start of a code to `stop` or as far as it
// can; returns where it stopped, at the start of a code.
template <text_encoding Enc, letter_style Style>
const unsigned char* scan_codes(scan_state& st, cursors& c, const unsigned char* p, const unsigned char* stop,
                                bool at_end) {
    constexpr form_index Form = FORM_OF<Enc, Style>;
    // The pending bytes first, as far as they fit.
    if (st.copied < p) {
        const std::size_t room = static_cast<std::size_t>(c.oe - c.op);
        if (static_cast<std::size_t>(p - st.copied) > room) {
            copy_pending(st, c, st.copied + room);
            return st.copied;
        }
        copy_pending(st, c, p);
    }
    while (p < stop && !st.ended) {
        scanned_code code;
        if (!scan_code<Enc>(p, c.ie, st.dos, at_end, &code)) break;
        const std::ptrdiff_t room = c.oe - c.op;
        if (code.column != NO_COLUMN) {
            const auto& a = FORM_ACTIONS<Form>.at[st.tail + code.column];
            const std::size_t add = added<Form>(a.add);
            if (static_cast<std::ptrdiff_t>(add) - a.remove > room) break;
            c.op -= a.remove;
            // Exactly the letters' bytes, from a copy written as the steps
            // write them.
            unsigned char letters[sizeof a.letters];
            write_letters<Style, Form>(letters, a.letters, a.add);
            if (add > 0) std::memcpy(c.op, letters, add);
            c.op += add;
            st.tail = a.next;
        } else {
            int need = code.count;
            for (int i = 0; i < code.count; ++i) need += st.dos && code.bytes[i] == LF;
            if (need > room) break;
            for (int i = 0; i < code.count; ++i) {
                if (st.dos && code.bytes[i] == LF) *c.op++ = CR;
                *c.op++ = code.bytes[i];
            }
            if (code.count != 0) st.tail = 0;
        }
        if (code.ends_input) {
            st.ended = true;
            st.tail = 0;
        }
        p = st.copied = code.end;
    }
    return p;
}

// The letters of an open run's last this many bytes may still be rewritten.
template <form_index Form>
inline constexpr std::size_t HELD_BYTES = 4 * LETTER_FORMS[Form].bytes;
static_assert(HELD_BYTES<FORM_UTF8_WIDE_LOWER> <= HELD_CAPACITY);

// One step of the transform (transform.h) in one encoding and style, with
// `Masks` for the bulk scan, or none.
template <text_encoding Enc, letter_style Style, class Masks>
[[gnu::noinline]] transform_result transform_in_style(transform_state* ts, const unsigned char* src,
                                                      std::size_t src_len, unsigned char* dst, std::size_t dst_len,
                                                      bool at_end) {
    constexpr form_index Form = FORM_OF<Enc, Style>;
    if (dst_len < ts->held_len) return {0, 0};
    scan_state st{};
    st.tail = ts->row;
    st.dos = ts->dos_text;
    st.ended = ts->ended;
    cursors c{src + src_len, dst, dst + dst_len};
    if (ts->held_len > 0) std::memcpy(c.op, ts->held, ts->held_len);
    c.op += ts->held_len;
    const unsigned char* p = src;
    st.copied = p;
    while (!st.ended) {
        bool odd = false;
        if constexpr (!std::is_void_v<Masks>) {
            // The checks that the calls would make first, here: a small
            // piece comes to partial steps at once.
            const unsigned char* before = p;
            const bool whole = c.ie - p >= AT_HAND && c.oe - c.op >= OUTPUT_ROOM;
            if (st.dos) {
                if (whole) p = scan_steps<Enc, Style, Masks, true>(st, c, p, &odd);
                if (!odd && c.ie - p >= PARTIAL_LEAST) p = scan_partial<Enc, Style, Masks, true>(st, c, p, &odd);
            } else {
                if (whole) p = scan_steps<Enc, Style, Masks, false>(st, c, p, &odd);
                if (!odd && c.ie - p >= PARTIAL_LEAST) p = scan_partial<Enc, Style, Masks, false>(st, c, p, &odd);
            }
            // Partial steps as long as they get on where the output
            // capacity cut them short: it shrinks with each.
            if (!odd && p != before && c.ie - p >= PARTIAL_LEAST) continue;
        }
        if (p == c.ie) break;
        // A step the bulk scan leaves is taken code by code, and so is
        // everything once it stops.
        const unsigned char* stop = odd && c.ie - p > 64 ? p + 64 : c.ie;
        const unsigned char* q = scan_codes<Enc, Style>(st, c, p, stop, at_end);
        if (!odd || q < stop) {
            p = q;
            break;
        }
        p = q;
    }
    if (st.ended) p = st.copied = c.ie;
    // With at_end the text is over once all of it is consumed; where the
    // output capacity ran short first, it goes on with the next step.
    const bool over = st.ended || (at_end && p == c.ie);
    std::size_t hold = 0;
    if (!over && st.tail != 0) {
        hold = static_cast<std::size_t>(c.op - dst) < HELD_BYTES<Form> ? static_cast<std::size_t>(c.op - dst)
                                                                        : HELD_BYTES<Form>;
    }
    if (hold > 0) std::memcpy(ts->held, c.op - hold, hold);
    ts->held_len = static_cast<std::uint8_t>(hold);
    ts->row = static_cast<std::uint16_t>(over ? 0 : st.tail);
    ts->ended = st.ended;
    return {static_cast<std::size_t>(p - src), static_cast<std::size_t>(c.op - dst) - hold};
}

template <text_encoding Enc, class Masks>
transform_result transform_in_encoding(transform_state* ts, const unsigned char* src, std::size_t src_len,
                                       unsigned char* dst, std::size_t dst_len, bool at_end) {
    switch (ts->style) {
    case STYLE_UPPER: return transform_in_style<Enc, STYLE_UPPER, Masks>(ts, src, src_len, dst, dst_len, at_end);
    case STYLE_LOWER: return transform_in_style<Enc, STYLE_LOWER, Masks>(ts, src, src_len, dst, dst_len, at_end);
    case STYLE_CAPITAL: return transform_in_style<Enc, STYLE_CAPITAL, Masks>(ts, src, src_len, dst, dst_len, at_end);
    case STYLE_WIDE_LOWER:
        return transform_in_style<Enc, STYLE_WIDE_LOWER, Masks>(ts, src, src_len, dst, dst_len, at_end);
    case STYLE_WIDE_UPPER:
        return transform_in_style<Enc, STYLE_WIDE_UPPER, Masks>(ts, src, src_len, dst, dst_len, at_end);
    case STYLE_WIDE_CAPITAL:
        return transform_in_style<Enc, STYLE_WIDE_CAPITAL, Masks>(ts, src, src_len, dst, dst_len, at_end);
    }
    return {0, 0};
}

template <class Masks>
transform_result transform_with(transform_state* ts, const unsigned char* src, std::size_t src_len,
                                unsigned char* dst, std::size_t dst_len, bool at_end) {
    if (ts->encoding == ENCODING_UTF8)
        return transform_in_encoding<ENCODING_UTF8, Masks>(ts, src, src_len, dst, dst_len, at_end);
    return transform_in_encoding<ENCODING_SHIFT_JIS, Masks>(ts, src, src_len, dst, dst_len, at_end);
}

}  // namespace morvek::MORVEK_IMPLEMENTATION
