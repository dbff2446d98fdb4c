// The pass code by code, writing exactly what fits: the last bytes of the
// input, the steps the bulk path leaves (a CR that is no line end, a
// Ctrl-Z), the end of the output capacity, and everything in the scalar
// implementation. Included into each implementation's namespace by its source.

#ifndef MORVEK_GENERIC
#error "include the generic pass from an implementation's source (see converter/generic/masks.h)"
#endif

// The byte that DOS text delivers at q, before `end`: a CR is dropped and
// the byte after it taken as it is, and any other Ctrl-Z ends the input.
// NEED_MORE where the available input ends first, ENDED at a Ctrl-Z;
// `*after` is where the byte's raw bytes end.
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
struct read_code_result {
    unsigned column;
    int count;
    unsigned char bytes[2];
    const unsigned char* end;
    bool ends_input;  // a Ctrl-Z follows the bytes delivered
};

template <text_encoding Enc>
inline bool read_code(const unsigned char* q, const unsigned char* end, bool dos, bool at_end, read_code_result* code) {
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
        // none, is copied alone and reading goes on after it.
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

// The action of `column` after `row`, writing exactly its bytes; false, and
// nothing done, where they do not fit.
template <letter_style Style, form_index Form>
inline bool write_action(pass_state& st, cursors& c, std::size_t row, std::size_t column) {
    const auto& a = actions_of<Form>().at[row + column];
    const std::size_t add = added<Form>(a.add);
    if (static_cast<std::ptrdiff_t>(add) - a.remove > c.out_end - c.out) return false;
    c.out -= a.remove;
    // From a copy written as the steps write them.
    unsigned char letters[sizeof a.letters];
    write_letters<Style, Form>(letters, a.letters, a.add);
    if (add > 0) std::memcpy(c.out, letters, add);
    c.out += add;
    st.row = a.next;
    return true;
}

// From the start of a code to `stop` or as far as it can; returns where it
// stopped, at the start of a code.
template <text_encoding Enc, letter_style Style>
const unsigned char* convert_codes(pass_state& st, cursors& c, const unsigned char* p, const unsigned char* stop,
                                   bool at_end) {
    constexpr form_index Form = FORM_OF<Enc, Style>;
    // The pending bytes first, as far as they fit.
    if (st.copied < p) {
        const std::size_t capacity = static_cast<std::size_t>(c.out_end - c.out);
        if (static_cast<std::size_t>(p - st.copied) > capacity) {
            copy_pending(st, c, st.copied + capacity);
            return st.copied;
        }
        copy_pending(st, c, p);
    }
    while (p < stop && !st.ended) {
        read_code_result code;
        if (!read_code<Enc>(p, c.in_end, st.dos, at_end, &code)) break;
        if (code.column != NO_COLUMN) {
            if (!write_action<Style, Form>(st, c, st.row, code.column)) break;
        } else {
            // Copied as it is; an LF in DOS text, alone or as a second byte,
            // as the table writes it (CR LF, which ends any run).
            int need = code.count;
            for (int i = 0; i < code.count; ++i) need += st.dos && code.bytes[i] == LF;
            if (need > c.out_end - c.out) break;
            for (int i = 0; i < code.count; ++i) {
                if (st.dos && code.bytes[i] == LF)
                    write_action<Style, Form>(st, c, 0, LF_COLUMN);
                else
                    *c.out++ = code.bytes[i];
            }
            if (code.count != 0) st.row = 0;
        }
        if (code.ends_input) {
            st.ended = true;
            st.row = 0;
        }
        p = st.copied = code.end;
    }
    return p;
}
