// The transform's step (transform.h) in each encoding and letter style, for
// one implementation: the bulk path where it has one (steps.h, over its
// vectors), the pass code by code for the rest (code_by_code.h), and the
// letters of an open run held back between steps. Included last into each
// implementation's namespace by its source, whose entry calls
// transform_with.

#ifndef MORVEK_GENERIC
#error "include the generic pass from an implementation's source (see converter/generic/masks.h)"
#endif

// The letters of an open run's last this many bytes may still be rewritten.
template <form_index Form>
inline constexpr std::size_t HELD_BYTES = 4 * LETTER_BYTES<Form>;
static_assert(HELD_BYTES<FORM_UTF8_WIDE_LOWER> <= HELD_CAPACITY);

// One step of the transform in one encoding and style, with `Steps` for the
// bulk path (vector_steps), or void for none.
template <text_encoding Enc, letter_style Style, class Steps>
[[gnu::noinline]] transform_result transform_in_style(transform_state* ts, const unsigned char* src,
                                                      std::size_t src_len, unsigned char* dst, std::size_t dst_len,
                                                      bool at_end) {
    constexpr form_index Form = FORM_OF<Enc, Style>;
    if (dst_len < ts->held_len) return {0, 0};
    pass_state st{};
    st.row = ts->row;
    st.dos = ts->dos_text;
    st.ended = ts->ended;
    cursors c{src + src_len, dst, dst + dst_len};
    if (ts->held_len > 0) std::memcpy(c.out, ts->held, ts->held_len);
    c.out += ts->held_len;
    const unsigned char* p = src;
    st.copied = p;
    while (!st.ended) {
        bool by_codes = false;
        if constexpr (!std::is_void_v<Steps>) {
            const unsigned char* before = p;
            if (st.dos)
                p = Steps::template convert<Enc, Style, true>(st, c, p, &by_codes);
            else
                p = Steps::template convert<Enc, Style, false>(st, c, p, &by_codes);
            if (!by_codes && p != before && c.in_end - p >= Steps::LEAST) continue;
        }
        if (p == c.in_end) break;
        // A step the bulk path leaves is converted code by code, and so is
        // everything once it stops.
        const unsigned char* stop = by_codes && c.in_end - p > 64 ? p + 64 : c.in_end;
        const unsigned char* q = convert_codes<Enc, Style>(st, c, p, stop, at_end);
        if (!by_codes || q < stop) {
            p = q;
            break;
        }
        p = q;
    }
    if (st.ended) p = st.copied = c.in_end;
    // With at_end the text is over once all of it is consumed; where the
    // output capacity ran short first, it goes on with the next step.
    const bool over = st.ended || (at_end && p == c.in_end);
    std::size_t hold = 0;
    if (!over && st.row != 0) {
        const std::size_t written = static_cast<std::size_t>(c.out - dst);
        hold = written < HELD_BYTES<Form> ? written : HELD_BYTES<Form>;
    }
    if (hold > 0) std::memcpy(ts->held, c.out - hold, hold);
    ts->held_len = static_cast<std::uint8_t>(hold);
    ts->row = static_cast<std::uint16_t>(over ? 0 : st.row);
    ts->ended = st.ended;
    return {static_cast<std::size_t>(p - src), static_cast<std::size_t>(c.out - dst) - hold};
}

template <text_encoding Enc, class Steps>
transform_result transform_in_encoding(transform_state* ts, const unsigned char* src, std::size_t src_len,
                                       unsigned char* dst, std::size_t dst_len, bool at_end) {
    switch (ts->style) {
    case STYLE_UPPER: return transform_in_style<Enc, STYLE_UPPER, Steps>(ts, src, src_len, dst, dst_len, at_end);
    case STYLE_LOWER: return transform_in_style<Enc, STYLE_LOWER, Steps>(ts, src, src_len, dst, dst_len, at_end);
    case STYLE_CAPITAL: return transform_in_style<Enc, STYLE_CAPITAL, Steps>(ts, src, src_len, dst, dst_len, at_end);
    case STYLE_WIDE_LOWER:
        return transform_in_style<Enc, STYLE_WIDE_LOWER, Steps>(ts, src, src_len, dst, dst_len, at_end);
    case STYLE_WIDE_UPPER:
        return transform_in_style<Enc, STYLE_WIDE_UPPER, Steps>(ts, src, src_len, dst, dst_len, at_end);
    case STYLE_WIDE_CAPITAL:
        return transform_in_style<Enc, STYLE_WIDE_CAPITAL, Steps>(ts, src, src_len, dst, dst_len, at_end);
    }
    return {0, 0};
}

template <class Steps>
transform_result transform_with(transform_state* ts, const unsigned char* src, std::size_t src_len,
                                unsigned char* dst, std::size_t dst_len, bool at_end) {
    if (ts->encoding == ENCODING_UTF8)
        return transform_in_encoding<ENCODING_UTF8, Steps>(ts, src, src_len, dst, dst_len, at_end);
    return transform_in_encoding<ENCODING_SHIFT_JIS, Steps>(ts, src, src_len, dst, dst_len, at_end);
}
