// The bulk path: 64 bytes a step, every code that needs a look found by the
// step's masks (masks.h), each converted with one look-up in the action table,
// and the bytes between them copied 32 at a time. Whole steps while enough
// input and output capacity are available (convert_steps), and partial
// steps for the input's last bytes and the end of the output capacity
// (convert_partial). Included into each implementation's namespace by its
// source, after masks.h.

#ifndef MORVEK_GENERIC
#error "include the generic pass from an implementation's source (see converter/generic/masks.h)"
#endif

// A whole step needs this much input available: the masks of a step and of
// the next one read 66 bytes each (a UTF-8 code's two bytes after its
// first).
constexpr std::ptrdiff_t STEP_INPUT = 136;
constexpr std::ptrdiff_t MASK_READS = 66;
// Pending bytes are copied once there are this many. A step of n bytes
// writes at most its pending bytes and four bytes for each of its own (a
// kana's letters, CR LF for LF), and up to OVERWRITE bytes past them:
// pending bytes are copied 32 at a time, and a code's letters all four at
// once. A whole step is taken only with output capacity for that.
constexpr std::ptrdiff_t COPY_AT = 256;
constexpr std::ptrdiff_t OVERWRITE = 32;
constexpr std::ptrdiff_t STEP_OUTPUT = COPY_AT + 4 * 64 + OVERWRITE;
static_assert(4 * 3 <= OVERWRITE, "a code's letters, written at once");
static_assert(STEP_INPUT >= 64 + MASK_READS);
// A partial step is taken for this many bytes or more.
constexpr std::ptrdiff_t PARTIAL_LEAST = 8;
// A step of 64 bytes is mostly kana when this many of its marked codes are
// followed directly by another (at most 31): real kana text, whose runs end
// every dozen kana or so, has about 28; the man pages have few such steps.
constexpr int DENSE_CODES = 24;
constexpr int DENSE_CODES_UTF8 = 16;

// The pending bytes before `to`, copied 32 at a time, reading and writing up
// to 31 bytes past them; `copied` stays. Between the codes of Japanese text
// there are mostly a few bytes, and every byte written past them is written
// again.
inline std::size_t copy_pending_by_32(const pass_state& st, cursors& c, const unsigned char* to) {
    const std::size_t n = static_cast<std::size_t>(to - st.copied);
    copy_32(c.out, st.copied);
    for (std::size_t i = 32; i < n; i += 32) copy_32(c.out + i, st.copied + i);
    c.out += n;
    return n;
}

// Up to a few hundred bytes copied in place, without a call: overlapping
// copies of 32, 16, 8 or 4 bytes, none of which reads or writes past the n.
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

// The action of the code in `column` after `row`, applied: the letters it
// rewrites removed, and its own written at `out` (all four, for speed).
// Returns the action, which holds the next row.
template <letter_style Style, form_index Form>
[[gnu::always_inline]] inline const auto& apply_action(cursors& c, std::size_t row, std::size_t column) {
    const auto& a = actions_of<Form>().at[row + column];
    c.out -= a.remove;
    write_letters<Style, Form>(c.out, a.letters, a.add);
    c.out += added<Form>(a.add);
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
[[gnu::always_inline]] inline void take_code(pass_state& st, cursors& c, const unsigned char* at, std::size_t pending,
                                             std::size_t length, std::size_t column) {
    // A mask rather than a branch: whether a run goes on is hard to predict.
    const std::size_t row = st.row & (static_cast<std::size_t>(pending != 0) - 1);
    st.row = apply_action<Style, Form>(c, row, column).next;
    st.copied = at + length;
}

// The marked codes of one step (bit i of `events` stands for p + i), each
// after the bytes before it are copied.
template <letter_style Style, form_index Form>
inline void take_codes(pass_state& st, cursors& c, const unsigned char* p, std::uint64_t events,
                       const step_codes& codes) {
    while (events != 0) {
        const auto i = static_cast<unsigned>(__builtin_ctzll(events));
        const unsigned char* at = p + i;
        events &= events - 1;
        const std::size_t pending = copy_pending_by_32(st, c, at);
        take_code<Style, Form>(st, c, at, pending, codes.length[i], codes.column[i]);
    }
}

// The codes of a step of mostly kana, where nearly every code directly
// follows the one before: the same, with branches that are predicted there.
// Where a code's row follows from the code alone, the next look-up need not
// wait for this one.
template <letter_style Style, form_index Form>
inline void take_dense_codes(pass_state& st, cursors& c, const unsigned char* p, std::uint64_t events,
                             const step_codes& codes) {
    std::size_t row = st.row;
    while (events != 0) {
        const auto i = static_cast<unsigned>(__builtin_ctzll(events));
        const unsigned char* at = p + i;
        events &= events - 1;
        if (at != st.copied) [[unlikely]] {
            copy_pending_by_32(st, c, at);
            row = 0;
        }
        const std::size_t column = codes.column[i];
        const auto& a = apply_action<Style, Form>(c, row, column);
        const std::size_t after = ROWS_AFTER[Form].after[column];
        if (after != ROW_DEPENDS) [[likely]]
            row = after;
        else
            row = a.next;
        st.copied = at + codes.length[i];
    }
    st.row = row;
}

// The same where only LFs and CR LFs (bits of `crlfs`) are marked, and the
// step's codes may not have been made.
template <letter_style Style, form_index Form>
inline void take_line_ends(pass_state& st, cursors& c, const unsigned char* p, std::uint64_t events,
                           std::uint64_t crlfs) {
    while (events != 0) {
        const auto i = static_cast<unsigned>(__builtin_ctzll(events));
        const unsigned char* at = p + i;
        events &= events - 1;
        const std::size_t pending = copy_pending_by_32(st, c, at);
        take_code<Style, Form>(st, c, at, pending, 1 + (crlfs >> i & 1), LF_COLUMN);
    }
}

// What a step takes, from its masks: the codes and line ends it looks at
// (bit i for p + i), and how many of its bytes it consumes (64, less a code
// that straddles its end and is left for the next step). `codes` is false
// where only line ends are marked, and the step's codes may not have been
// made.
struct step_plan {
    std::uint64_t events;
    std::uint64_t crlfs;
    int length;
    bool codes;
};

// Whether a step is mostly kana.
template <text_encoding Enc>
[[gnu::always_inline]] inline bool dense(std::uint64_t events) {
    constexpr int step = CODE_LENGTH<Enc>;
    return __builtin_popcountll(events & events >> step) >= (step == 2 ? DENSE_CODES : DENSE_CODES_UTF8);
}

template <text_encoding Enc>
[[gnu::always_inline]] inline step_plan plan_step(const step_masks& m) {
    step_plan s{};
    s.crlfs = m.crlfs;
    // A CR LF that straddles the 64 bytes is left for the next step.
    std::uint64_t straddles = m.crlfs >> 63;
    const std::uint64_t line_ends = m.crs == 0 ? m.lfs : (m.lfs & ~(m.crs << 1)) | m.crlfs;
    if ((m.possible_leads | m.marked) == 0) {
        // Plain text, or at least nothing but line ends to look at.
        s.events = line_ends & ~(straddles << 63);
    } else {
        std::uint64_t marked = m.marked;
        if constexpr (Enc == ENCODING_SHIFT_JIS) {
            // A code that straddles the 64 bytes is left for the next step.
            // A CR LF as a code's second byte is LF as its second byte: CR
            // LF is written, and the next code starts after it.
            const std::uint64_t leads = lead_bytes(m.possible_leads);
            straddles |= leads >> 63;
            marked &= leads;
        }
        // A UTF-8 code that straddles them is taken here: the masks read its
        // bytes, and the next step starts within it.
        s.events = (marked | line_ends) & ~(straddles << 63);
        s.codes = true;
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
        if (cut > 0 && (lead_bytes(m.possible_leads) >> (cut - 1) & 1) != 0) --cut;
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

template <text_encoding Enc, letter_style Style, form_index Form>
[[gnu::always_inline]] inline void take_step(pass_state& st, cursors& c, const unsigned char* p, const step_plan& s,
                                             const step_codes& codes) {
    if (!s.codes)
        take_line_ends<Style, Form>(st, c, p, s.events, s.crlfs);
    else if (dense<Enc>(s.events))
        take_dense_codes<Style, Form>(st, c, p, s.events, codes);
    else
        take_codes<Style, Form>(st, c, p, s.events, codes);
}

// Whole steps while STEP_INPUT bytes and STEP_OUTPUT bytes of output
// capacity are available. Returns where it stopped, at the start of a code;
// there `*by_codes` says whether it stopped at a step that it leaves to the
// pass code by code.
//
// A step makes the masks of the next step before it takes its own codes.
// They do not wait for the codes, so the processor makes them while it works
// through the codes, and the next step's codes can start as soon as these
// are done: the branch that ends them is hard to predict, and what follows
// it waits for it.
template <text_encoding Enc, letter_style Style, bool Dos>
inline const unsigned char* convert_steps(pass_state& state, cursors& cur, const unsigned char* p, bool* by_codes) {
    constexpr form_index Form = FORM_OF<Enc, Style>;
    *by_codes = false;
    if (cur.in_end - p < STEP_INPUT || cur.out_end - cur.out < STEP_OUTPUT) return p;
    // Local copies, whose addresses are never taken, stay in registers:
    // letters written through c.out cannot change them.
    pass_state st = state;
    cursors c = cur;
    step_codes codes[2];
    step_codes* now = &codes[0];
    step_codes* then = &codes[1];
    step_masks m = masks_of<Enc, Dos>(p, now);
    for (;;) {
        if (m.by_codes != 0) {
            *by_codes = true;
            break;
        }
        const step_plan s = plan_step<Enc>(m);
        const unsigned char* next = p + s.length;
        // The next step's masks made in each branch, so that no more than
        // the codes to take wait across them.
        step_masks m_next;
        if (!s.codes) {
            m_next = masks_of<Enc, Dos>(next, then);
            take_line_ends<Style, Form>(st, c, p, s.events, s.crlfs);
        } else {
            m_next = masks_of<Enc, Dos>(next, then);
            if (dense<Enc>(s.events))
                take_dense_codes<Style, Form>(st, c, p, s.events, *now);
            else
                take_codes<Style, Form>(st, c, p, s.events, *now);
        }
        p = next;
        if (p - st.copied > COPY_AT) copy_pending(st, c, p);
        if (c.in_end - p < STEP_INPUT || c.out_end - c.out < STEP_OUTPUT) break;
        m = m_next;
        step_codes* const done = now;
        now = then;
        then = done;
    }
    state = st;
    cur = c;
    return st.copied > p ? st.copied : p;
}

// Steps over fewer bytes than convert_steps needs: the input's last bytes,
// or as many as the output capacity left allows (four for each byte and
// OVERWRITE), the last step cut short. Where fewer than the masks read
// follow, the bytes are read from a copy with zeros after them, which start
// no code and end none. Small pieces of input, and the end of the output
// capacity, then take the same masks as the rest. Returns where it stopped,
// at the start of a code, after which the pass goes on code by code;
// `*by_codes` as convert_steps.
template <text_encoding Enc, letter_style Style, bool Dos>
inline const unsigned char* convert_partial(pass_state& state, cursors& cur, const unsigned char* p,
                                            bool* by_codes) {
    constexpr form_index Form = FORM_OF<Enc, Style>;
    *by_codes = false;
    const std::ptrdiff_t pending = p - state.copied;
    if (cur.out_end - cur.out < pending + 4 * PARTIAL_LEAST + OVERWRITE) return p;
    std::ptrdiff_t bytes = (cur.out_end - cur.out - pending - OVERWRITE) / 4;
    if (cur.in_end - p < bytes) bytes = cur.in_end - p;
    if (bytes < PARTIAL_LEAST) return p;
    copy_pending(state, cur, p);
    // The copy holds fewer than STEP_INPUT bytes, or fewer than MASK_READS
    // past those the output capacity allows (less than STEP_OUTPUT / 4),
    // and zeros for the reads of the masks and of copy_pending_by_32 past
    // them.
    static_assert(STEP_INPUT <= STEP_OUTPUT / 4 + MASK_READS);
    constexpr std::size_t ZEROED = (MASK_READS + OVERWRITE + 31) / 32 * 32;
    alignas(32) unsigned char padded[STEP_OUTPUT / 4 + MASK_READS + ZEROED];
    const unsigned char* from = p;
    if (cur.in_end - p < bytes + MASK_READS) {
        const std::size_t have = static_cast<std::size_t>(cur.in_end - p);
        copy_short(padded, p, have);
        // 32 bytes a copy: GCC makes a memset of this size, or a loop of
        // stores, into rep stosq, which takes longer to start.
        static constexpr unsigned char ZEROS[32] = {};
        static_assert(ZEROED == 4 * 32);
        copy_32(padded + have, ZEROS);
        copy_32(padded + have + 32, ZEROS);
        copy_32(padded + have + 64, ZEROS);
        copy_32(padded + have + 96, ZEROS);
        from = padded;
    }
    pass_state st = state;
    cursors c = cur;
    st.copied = from;
    step_codes codes;
    const unsigned char* q = from;
    for (const unsigned char* end = from + bytes; q < end;) {
        const step_masks m = masks_of<Enc, Dos>(q, &codes);
        if (m.by_codes != 0) {
            *by_codes = true;
            break;
        }
        // Every step cut before a code that reaches past it, so that the
        // output stays within four bytes for each byte.
        step_plan s = plan_step<Enc>(m);
        cut_step<Enc>(s, m, q, end - q < 64 ? static_cast<int>(end - q) : 64);
        take_step<Enc, Style, Form>(st, c, q, s, codes);
        if (s.length == 0) break;
        q += s.length;
    }
    // The bytes after the last code of the copy are copied now (32 at a
    // time: the capacity has OVERWRITE to spare, and the copy zeros after
    // its bytes), and the pass goes on in the input.
    if (st.copied < q) {
        copy_pending_by_32(st, c, q);
        st.copied = q;
        st.row = 0;
    }
    const unsigned char* at = p + (st.copied - from);
    st.copied = at;
    state = st;
    cur = c;
    return at;
}

// The bulk path as pass.h drives it: whole steps where the input and the
// output capacity suffice, then partial ones. The checks that the calls
// would make first are made here, inline, so that a small piece comes to
// partial steps at once. Returns where it stopped; `*by_codes` says whether
// at a step left to the pass code by code.
struct vector_steps {
    template <text_encoding Enc, letter_style Style, bool Dos>
    [[gnu::always_inline]] static const unsigned char* convert(pass_state& st, cursors& c, const unsigned char* p,
                                                               bool* by_codes) {
        *by_codes = false;
        if (c.in_end - p >= STEP_INPUT && c.out_end - c.out >= STEP_OUTPUT)
            p = convert_steps<Enc, Style, Dos>(st, c, p, by_codes);
        if (!*by_codes && c.in_end - p >= PARTIAL_LEAST) p = convert_partial<Enc, Style, Dos>(st, c, p, by_codes);
        return p;
    }
    // Partial steps go on where the output capacity cut them short, as it
    // shrinks with each, while this much input is left.
    static constexpr std::ptrdiff_t LEAST = PARTIAL_LEAST;
};
