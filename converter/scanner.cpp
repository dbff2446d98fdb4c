#include <cstring>
#include <functional>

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

// For each byte: can it lead a two-byte code? And for each second byte after
// 0x82 (hiragana, row 0) or 0x83 (katakana, row 1): the syllable index + 1 of
// its kana, or 0 where it makes none.
struct scan_tables {
    bool lead[256];
    unsigned char kana[2][256];
};

// The hiragana code of the katakana 0x83 t, or ヴ, ヵ and ヶ as themselves;
// 0 where 0x83 t is no kana. The katakana row skips the second byte 0x7F,
// hence two offsets; 0x837F itself folds like ミ.
constexpr unsigned fold_katakana(unsigned t) {
    if (t >= 0x40 && t <= 0x7E) return 0x8200 + t + 0x5F;
    if (t >= 0x7F && t <= 0x93) return 0x8200 + t + 0x5E;
    if (t >= 0x94 && t <= 0x96) return 0x8300 + t;
    return 0;
}

// Lead bytes: 0x81 to 0x9F and 0xE0 to 0xFF. 0x80 and the half-width
// katakana 0xA0 to 0xDF are one-byte codes.
constexpr bool is_lead(unsigned b) { return (b >= 0x81 && b <= 0x9F) || b >= 0xE0; }

constexpr scan_tables build_tables() {
    scan_tables t{};
    for (unsigned b = 0; b < 256; ++b) {
        t.lead[b] = is_lead(b);
        if (b >= 0x9F && b <= 0xF1) t.kana[0][b] = static_cast<unsigned char>(syllable_index(0x8200 + b) + 1);
        if (unsigned folded = fold_katakana(b); folded != 0)
            t.kana[1][b] = static_cast<unsigned char>(syllable_index(folded) + 1);
    }
    return t;
}

constexpr scan_tables TABLES = build_tables();

static_assert(TABLES.kana[1][0x40] == TABLES.kana[0][0x9F]);  // ァ, ぁ
static_assert(TABLES.kana[1][0x7E] == TABLES.kana[0][0xDD]);  // ミ, み
static_assert(TABLES.kana[1][0x7F] == TABLES.kana[0][0xDD]);
static_assert(TABLES.kana[1][0x80] == TABLES.kana[0][0xDE]);  // ム, む
static_assert(TABLES.kana[1][0x93] == TABLES.kana[0][0xF1]);  // ン, ん
static_assert(TABLES.kana[1][0x96] == KANA_CODES && TABLES.kana[1][0x97] == 0);
static_assert(TABLES.kana[0][0x9E] == 0 && TABLES.kana[0][0xF2] == 0);

// The pass's cursors, held in registers: unread input [ip, ie) and free
// output [op, oe).
struct cursors {
    const unsigned char* ip;
    const unsigned char* ie;
    unsigned char* op;
    unsigned char* oe;
};

struct scan_state {
    // Input before this has been written; the bytes from here to ip are
    // copied when the next code that needs a look comes.
    const unsigned char* copied;
    // The open run: its script (0 when none is open) and the row of the
    // ending of its letters, which end at op.
    unsigned script;
    unsigned tail;
    // Capitalised styles: the first letter of the last run, written in the
    // style of the later letters and raised once that run is over.
    unsigned char* run_start;
    unsigned char spare;  // where run_start points when no letter waits
};

// Output room kept before each step: enough for the bytes one step can
// write, which the copy of the pending bytes bounds.
constexpr std::ptrdiff_t PENDING_LIMIT = 256;
constexpr std::ptrdiff_t OUTPUT_ROOM = 2048;
// Bytes kept in the buffer when it is written out: a kana rewrites at most
// four letters back.
constexpr std::size_t OUTPUT_KEEP = 16;

template <letter_style Style>
constexpr bool CAPITALISED = STYLE_FORMS[Style].first_add != STYLE_FORMS[Style].rest_add;

template <letter_style Style>
void raise_run_start(scan_state& st) {
    constexpr auto raise = static_cast<unsigned char>(STYLE_FORMS[Style].first_add - STYLE_FORMS[Style].rest_add);
    *st.run_start = static_cast<unsigned char>(*st.run_start + raise);
    st.run_start = &st.spare;
}

// Writes out the output buffer but for its last bytes.
template <letter_style Style>
void make_output_room(scan_state& st, cursors& c, text_stream* out) {
    const std::less<const unsigned char*> before;
    const bool waiting = CAPITALISED<Style> && st.run_start != &st.spare;
    // A first letter that is written out now is final: its run has more
    // letters after it than a kana reaches back.
    if (waiting && before(st.run_start, c.op - OUTPUT_KEEP)) raise_run_start<Style>(st);
    out->pos = c.op;
    const std::size_t moved = flush_output_keeping(out, OUTPUT_KEEP);
    if (CAPITALISED<Style> && st.run_start != &st.spare) st.run_start -= moved;
    c.op = out->pos;
    c.oe = out->end;
}

// Copies the pending bytes before `to`; none of them is LF.
inline void copy_pending(scan_state& st, cursors& c, const unsigned char* to) {
    const std::size_t n = static_cast<std::size_t>(to - st.copied);
    if (n == 0) return;
    std::memcpy(c.op, st.copied, n);
    c.op += n;
    st.copied = to;
    st.script = 0;
}

// The same where 32 bytes may be read past `to` and written past the copy.
inline std::size_t copy_pending_fast(scan_state& st, cursors& c, const unsigned char* to) {
    const std::size_t n = static_cast<std::size_t>(to - st.copied);
    std::size_t i = 0;
    do {
#ifdef MORVEK_SIMD
        _mm_storeu_si128(reinterpret_cast<__m128i*>(c.op + i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(st.copied + i)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(c.op + i + 16),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(st.copied + i + 16)));
#else
        std::memcpy(c.op + i, st.copied + i, 32);
#endif
        i += 32;
    } while (i < n);
    c.op += n;
    return n;
}

// The kana code b t at `at`, after `pending` copied bytes: it goes on the
// open run when it directly follows a code of it in the same script, and
// starts a new run otherwise.
template <letter_style Style>
inline void take_kana(scan_state& st, cursors& c, const unsigned char* at, std::size_t pending, unsigned b,
                      unsigned t) {
    const unsigned script = b - 0x81;
    const bool fresh = pending != 0 || st.script != script;
    const unsigned tail = fresh ? 0 : st.tail;
    if constexpr (CAPITALISED<Style>) {
        if (fresh) {
            raise_run_start<Style>(st);
            st.run_start = c.op + (LETTER_BYTES<Style> - 1);
        }
    }
    const auto& a = STYLED_ACTIONS<Style>.at[tail + TABLES.kana[b - 0x82][t] - 1];
    c.op -= a.remove;
    std::memcpy(c.op, a.letters, sizeof a.letters);
    c.op += a.add;
    st.tail = a.next;
    st.script = script;
    st.copied = at + 2;
}

// take_kana, then every kana of the same script and every long-vowel mark
// that directly follow it, before `limit`. Returns the end of the last.
template <letter_style Style>
inline const unsigned char* take_kana_run(scan_state& st, cursors& c, const unsigned char* at, std::size_t pending,
                                          unsigned b, const unsigned char* limit) {
    take_kana<Style>(st, c, at, pending, b, at[1]);
    const unsigned char* const row = TABLES.kana[b - 0x82];
    const unsigned char* q = at + 2;
    unsigned char* w = c.op;
    unsigned tail = st.tail;
    for (; q < limit; q += 2) {
        const unsigned b0 = q[0], b1 = q[1];
        if (const unsigned k = row[b1]; b0 == b && k != 0) {
            const auto& a = STYLED_ACTIONS<Style>.at[tail + k - 1];
            w -= a.remove;
            std::memcpy(w, a.letters, sizeof a.letters);
            w += a.add;
            tail = a.next;
        } else if (((b0 << 8) | b1) != LONG_VOWEL_MARK) {
            break;
        }
    }
    c.op = w;
    st.tail = tail;
    st.copied = q;
    return q;
}

// An LF, alone or as a second byte, ends any run; the long-vowel mark is
// dropped and ends a run only when other bytes came since it.
inline void take_lf(scan_state& st, cursors& c, const unsigned char* at) {
    c.op[0] = 0x0D;
    c.op[1] = 0x0A;
    c.op += 2;
    st.script = 0;
    st.copied = at + 1;
}

inline void take_long_vowel(scan_state& st, const unsigned char* at, std::size_t pending) {
    if (pending != 0) st.script = 0;
    st.copied = at + 2;
}

#ifdef MORVEK_SIMD
// 0xFF in each byte of v from lo to hi.
inline __m128i in_range(__m128i v, unsigned lo, unsigned hi) {
    const __m128i d = _mm_sub_epi8(v, _mm_set1_epi8(static_cast<char>(lo)));
    return _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(static_cast<char>(hi - lo))), d);
}

inline std::uint64_t mask_of(__m128i v) { return static_cast<std::uint16_t>(_mm_movemask_epi8(v)); }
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

// Scans 64 bytes at a time while at least 128 are at hand: one set of masks
// gives every code in them that needs a look. Returns where it stopped, at
// the start of a code.
template <letter_style Style>
const unsigned char* scan_blocks(scan_state& st, cursors& c, const unsigned char* p, text_stream* out) {
#ifdef MORVEK_SIMD
    const __m128i lf = _mm_set1_epi8(0x0A);
    while (c.ie - p >= 128) {
        if (c.oe - c.op < OUTPUT_ROOM) make_output_room<Style>(st, c, out);
        std::uint64_t leadish = 0, marked = 0, lfs = 0;
        for (int j = 0; j < 4; ++j) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * j));
            lfs |= mask_of(_mm_cmpeq_epi8(v, lf)) << (16 * j);
            if (_mm_movemask_epi8(v) == 0) continue;
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * j + 1));
            const __m128i high = _mm_or_si128(
                in_range(v, 0x81, 0x9F), _mm_cmpeq_epi8(_mm_max_epu8(v, _mm_set1_epi8(static_cast<char>(0xE0))), v));
            const __m128i kana = _mm_or_si128(
                _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0x82))),
                                           in_range(next, 0x9F, 0xF1)),
                             _mm_and_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0x83))),
                                           in_range(next, 0x40, 0x96))),
                _mm_and_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0x81))),
                              _mm_cmpeq_epi8(next, _mm_set1_epi8(0x5B))));
            leadish |= mask_of(high) << (16 * j);
            marked |= mask_of(kana) << (16 * j);
        }
        const std::uint64_t leads = lead_bytes(leadish);
        // A code that straddles the 64 bytes is left for the next step.
        const std::uint64_t straddles = leads >> 63;
        std::uint64_t events = ((marked & leads) | lfs) & ~(straddles << 63);
        while (events != 0) {
            const unsigned char* at = p + __builtin_ctzll(events);
            events &= events - 1;
            const std::size_t pending = copy_pending_fast(st, c, at);
            const unsigned b = at[0];
            if (b == 0x0A)
                take_lf(st, c, at);
            else if (b == 0x81)
                take_long_vowel(st, at, pending);
            else {
                // The run goes on while its codes stay within these 64 bytes.
                const unsigned char* end = take_kana_run<Style>(st, c, at, pending, b, p + 63);
                events = end - p < 64 ? events & (~std::uint64_t{0} << (end - p)) : 0;
            }
        }
        p += 64 - straddles;
        if (p - st.copied > PENDING_LIMIT) copy_pending(st, c, p);
    }
#else
    (void)st, (void)c, (void)out;
#endif
    return p;
}

// Code by code: the last bytes of each input block, and everything in the
// scalar build. Returns where it stopped: at the last byte of the block, or
// at its end.
template <letter_style Style>
const unsigned char* scan_codes(scan_state& st, cursors& c, const unsigned char* p, text_stream* out) {
    while (c.ie - p >= 2) {
        if (c.oe - c.op < OUTPUT_ROOM) make_output_room<Style>(st, c, out);
        const unsigned b = p[0];
        if (b == 0x0A) {
            copy_pending(st, c, p);
            take_lf(st, c, p);
            ++p;
            continue;
        }
        if (!TABLES.lead[b]) {
            ++p;
        } else {
            // Whatever follows a lead byte is its second byte, even LF.
            const unsigned t = p[1];
            if (((b << 8) | t) == LONG_VOWEL_MARK || ((b == 0x82 || b == 0x83) && TABLES.kana[b - 0x82][t] != 0)) {
                const std::size_t pending = static_cast<std::size_t>(p - st.copied);
                std::memcpy(c.op, st.copied, pending);
                c.op += pending;
                if (b == 0x81)
                    take_long_vowel(st, p, pending);
                else
                    take_kana<Style>(st, c, p, pending, b, t);
            } else if (t == 0x0A) {
                copy_pending(st, c, p + 1);
                take_lf(st, c, p + 1);
            }
            p += 2;
        }
        if (p - st.copied > PENDING_LIMIT) copy_pending(st, c, p);
    }
    return p;
}

template <letter_style Style>
void convert_in_style(text_stream* in, text_stream* out) {
    scan_state st{};
    st.run_start = &st.spare;
    cursors c{in->pos, in->end, out->pos, out->end};
    const unsigned char* p = c.ip;
    st.copied = p;
    for (;;) {
        p = scan_blocks<Style>(st, c, p, out);
        p = scan_codes<Style>(st, c, p, out);
        // Two bytes at hand make every code whole; only the last byte of
        // the input may stand alone, and then it is written as it is.
        copy_pending(st, c, p);
        in->pos = const_cast<unsigned char*>(p);
        const bool whole = fill_input(in, 2);
        p = st.copied = c.ip = in->pos;
        c.ie = in->end;
        if (!whole) break;
    }
    if constexpr (CAPITALISED<Style>) raise_run_start<Style>(st);
    out->pos = c.op;
    if (p != c.ie) write_text_byte(out, *p++);
    in->pos = const_cast<unsigned char*>(p);
}

}  // namespace

void convert_stream(text_stream* in, text_stream* out, letter_style style) {
    switch (style) {
    case STYLE_UPPER: return convert_in_style<STYLE_UPPER>(in, out);
    case STYLE_LOWER: return convert_in_style<STYLE_LOWER>(in, out);
    case STYLE_CAPITAL: return convert_in_style<STYLE_CAPITAL>(in, out);
    case STYLE_WIDE_LOWER: return convert_in_style<STYLE_WIDE_LOWER>(in, out);
    case STYLE_WIDE_UPPER: return convert_in_style<STYLE_WIDE_UPPER>(in, out);
    case STYLE_WIDE_CAPITAL: return convert_in_style<STYLE_WIDE_CAPITAL>(in, out);
    }
}
