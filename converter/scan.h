// The pass, included by one source for each implementation (scan_scalar.cpp,
// scan_sse2.cpp, scan_avx2.cpp), each with its own masks for the 64-byte
// steps or none. Everything here has internal linkage, so each source keeps
// its own copy.
//
// What the pass must look at: kana codes, the long-vowel mark and, in DOS
// text, LF (which becomes CR LF) and CR LF. Every other byte is copied as it
// is, in bulk, from `copied` up to the next of them. A run's letters are
// written straight into the output, styled; the last of them stay within
// reach of a later kana of the run, which may rewrite them.
#pragma once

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

namespace {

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
    // Capitalised styles: the first letter of the last run, written in the
    // form of the later letters and raised once that run is over.
    unsigned char* run_start;
    unsigned char* spare;  // where run_start points when no letter waits
    bool dos;
    bool ended;
};

// The bulk scan takes a step of 64 bytes while this many are at hand: the
// masks of a step and of the next one read 66 bytes each (a UTF-8 code's
// two bytes after its first).
constexpr std::ptrdiff_t AT_HAND = 136;
// Pending bytes are copied once there are this many. A step is taken only
// with this much room for the output: its pending bytes and those of the
// step (copied 32 at a time), the letters of each of its codes (at most 12
// bytes, and 12 written at once past them), CR LF for each LF.
constexpr std::ptrdiff_t PENDING_LIMIT = 256;
constexpr std::ptrdiff_t OUTPUT_ROOM = 2048;
static_assert(PENDING_LIMIT + 64 + 32 + 12 * 64 + 12 <= OUTPUT_ROOM);
// A step of 64 bytes is mostly kana when this many of its marked codes are
// followed directly by another (at most 31): real kana text, whose runs end
// every dozen kana or so, has about 28; the man pages have few such steps.
constexpr int DENSE_CODES = 24;
constexpr int DENSE_CODES_UTF8 = 16;

// A run's first letter, written in the form of its later letters, raised
// where `by` is true: one byte narrow, the second of two in Shift-JIS, the
// last two of three in UTF-8 (BD 81 + i becomes BC A1 + i).
template <form_index Form>
inline void raise_letter(unsigned char* letter, bool by) {
    constexpr letter_form f = LETTER_FORMS[Form];
    for (int i = 0; i < f.bytes; ++i)
        if (f.raise[i] != 0) letter[i] = static_cast<unsigned char>(letter[i] + (by ? f.raise[i] : 0));
}

template <letter_style Style, form_index Form>
inline void raise_run_start(scan_state& st) {
    if constexpr (CAPITALISED<Style>) {
        raise_letter<Form>(st.run_start, true);
        st.run_start = st.spare;
    }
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

// The action of the code in `column` after `row`, applied: a new run's
// first letter noted (the capitalised styles raise the last one's), the
// letters written at op. Returns the action, which holds the next row.
template <letter_style Style, form_index Form>
inline const auto& apply_action(scan_state& st, cursors& c, std::size_t row, std::size_t column) {
    if constexpr (CAPITALISED<Style>) {
        const bool starts = RUN_STARTS.at[row + column];
        raise_letter<Form>(st.run_start, starts);
        st.run_start = starts ? c.op : st.run_start;
    }
    const auto& a = FORM_ACTIONS<Form>.at[row + column];
    c.op -= a.remove;
    std::memcpy(c.op, a.letters, sizeof a.letters);
    c.op += a.add;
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
    st.tail = apply_action<Style, Form>(st, c, row, column).next;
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
        const auto& a = apply_action<Style, Form>(st, c, row, column);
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

// Scans 64 bytes at a time while AT_HAND bytes and OUTPUT_ROOM room are at
// hand: one set of masks gives every code in them that needs a look.
// Returns where it stopped, at the start of a code; there `*odd` says
// whether it stopped at a step that it leaves to the pass code by code.
//
// A step makes the masks of the next step before it takes its own codes.
// They do not wait for the codes, so the processor makes them while it works
// through the codes, and the next step's codes can start as soon as these
// are done: the branch that ends them is hard to foresee, and what follows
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
        step_masks m_next;
        if ((m.leadish | m.marked) == 0) {
            // Plain text, or at least nothing but line ends to look at. A
            // CR LF that straddles the 64 bytes is left for the next step.
            const std::uint64_t straddles = m.crlfs >> 63;
            const std::uint64_t events = m.crs == 0 ? m.lfs : ((m.lfs & ~(m.crs << 1)) | m.crlfs) & ~(straddles << 63);
            const unsigned char* next = p + 64 - straddles;
            m_next = Masks::template of<Enc, Dos>(next, then);
            take_line_ends<Style, Form>(st, c, p, events, m.crlfs);
            p = next;
        } else {
            std::uint64_t straddles = m.crlfs >> 63;
            std::uint64_t marked = m.marked;
            if constexpr (Enc == ENCODING_SHIFT_JIS) {
                // A code that straddles the 64 bytes is left for the next
                // step. A CR LF as a code's second byte is LF as its second
                // byte: CR LF is written, and the next code starts after it.
                const std::uint64_t leads = lead_bytes(m.leadish);
                straddles |= leads >> 63;
                marked &= leads;
            }
            // A UTF-8 code that straddles them is taken here: the masks read
            // its bytes, and the next step starts within it.
            const std::uint64_t line_ends = m.crs == 0 ? m.lfs : (m.lfs & ~(m.crs << 1)) | m.crlfs;
            const std::uint64_t events = (marked | line_ends) & ~(straddles << 63);
            const unsigned char* next = p + 64 - straddles;
            m_next = Masks::template of<Enc, Dos>(next, then);
            constexpr int step = CODE_LENGTH<Enc>;
            if (__builtin_popcountll(events & events >> step) >= (step == 2 ? DENSE_CODES : DENSE_CODES_UTF8))
                take_dense_codes<Style, Form>(st, c, p, events, *now);
            else
                take_codes<Style, Form>(st, c, p, events, *now);
            p = next;
        }
        if (p - st.copied > PENDING_LIMIT) copy_pending(st, c, p);
        if (c.ie - p < AT_HAND || c.oe - c.op < OUTPUT_ROOM) break;
        m = m_next;
        std::swap(now, then);
    }
    state = st;
    cur = c;
    return st.copied > p ? st.copied : p;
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
            code->column = sjis_column(static_cast<unsigned>(b), static_cast<unsigned>(t));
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
        if (t < 0) return true;
        const unsigned column = utf8_column(static_cast<unsigned>(s), static_cast<unsigned>(t));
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
            if (a.add - a.remove > room) break;
            if constexpr (CAPITALISED<Style>) {
                const bool starts = RUN_STARTS.at[st.tail + code.column];
                raise_letter<Form>(st.run_start, starts);
                st.run_start = starts ? c.op : st.run_start;
            }
            c.op -= a.remove;
            if (a.add > 0) std::memcpy(c.op, a.letters, a.add);
            c.op += a.add;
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
    unsigned char spare[4] = {};
    scan_state st{};
    st.tail = ts->row;
    st.spare = spare;
    st.run_start = ts->run_start >= 0 ? dst + ts->run_start : spare;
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
            if (st.dos)
                p = scan_steps<Enc, Style, Masks, true>(st, c, p, &odd);
            else
                p = scan_steps<Enc, Style, Masks, false>(st, c, p, &odd);
        }
        // A step the bulk scan leaves is taken code by code, and so is
        // everything once it stops.
        const unsigned char* q = scan_codes<Enc, Style>(st, c, p, odd ? p + 64 : c.ie, at_end);
        if (!odd || q < p + 64) {
            p = q;
            break;
        }
        p = q;
    }
    if (st.ended) p = st.copied = c.ie;
    const bool over = at_end || st.ended;
    std::size_t hold = 0;
    if (!over && st.tail != 0) {
        hold = static_cast<std::size_t>(c.op - dst) < HELD_BYTES<Form> ? static_cast<std::size_t>(c.op - dst)
                                                                        : HELD_BYTES<Form>;
    }
    // A first letter that is handed out now is final: its run is over, or
    // has more letters after it than a kana reaches back.
    if (st.run_start != spare && (over || st.run_start < c.op - hold)) raise_run_start<Style, Form>(st);
    ts->run_start = st.run_start != spare ? static_cast<std::int8_t>(st.run_start - (c.op - hold)) : -1;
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

}  // namespace
