// What every path of the pass writes with: its state and cursors, and how
// an action's letters and the copied bytes reach the output. Included into
// each implementation's namespace by its source.

#ifndef MORVEK_GENERIC
#error "include the generic pass from an implementation's source (see converter/generic/masks.h)"
#endif

constexpr unsigned char LF = 0x0A, CR = 0x0D, CTRL_Z = 0x1A;

// The bytes of a kana code and of the long-vowel mark.
template <text_encoding Enc>
inline constexpr int CODE_LENGTH = Enc == ENCODING_SHIFT_JIS ? 2 : 3;

// The pass's cursors, held in registers: the end of the input, and the free
// output capacity [out, out_end). The input position is passed along.
struct cursors {
    const unsigned char* in_end;
    unsigned char* out;
    unsigned char* out_end;
};

struct pass_state {
    // Input before this has been written; the bytes from here to the input
    // position are copied when the next code that needs a look comes. No LF
    // or CR is among them in DOS text.
    const unsigned char* copied;
    // The row of the open run (its script and the class of its letters'
    // ending, tables.h), as an offset; 0 when none is open.
    std::size_t row;
    bool dos;
    bool ended;  // a Ctrl-Z has ended the input
};

// Copies the pending bytes before `to`, exactly.
inline void copy_pending(pass_state& st, cursors& c, const unsigned char* to) {
    const std::size_t n = static_cast<std::size_t>(to - st.copied);
    if (n == 0) return;
    std::memcpy(c.out, st.copied, n);
    c.out += n;
    st.copied = to;
    st.row = 0;
}

// An action's letters written at `at`: as the table holds them, and in the
// wide capitalised styles with a marked first letter capitalised, by a mask from
// the action rather than a branch, since whether a run starts at a code is
// hard to predict (CAPITALISE_FIRST, letters.h).
static_assert(std::endian::native == std::endian::little, "the letters are capitalised as little-endian numbers");

template <letter_style Style, form_index Form, std::size_t N>
[[gnu::always_inline]] inline void write_letters(unsigned char* at, const unsigned char (&letters)[N],
                                                 std::uint8_t add) {
    if constexpr (FORMS[Form].first == FIRST_MARKED && CAPITALISED<Style>) {
        constexpr std::size_t HEAD = N < 8 ? N : 8;
        using word = std::conditional_t<HEAD == 8, std::uint64_t, std::uint32_t>;
        static_assert(FIRST_LETTER == 0x80, "the mark is the sign of add");
        const auto first = static_cast<word>(static_cast<std::int32_t>(static_cast<std::int8_t>(add)) >> 7);
        word head;
        std::memcpy(&head, letters, HEAD);
        head = static_cast<word>(head + (static_cast<word>(CAPITALISE_FIRST<Form>) & first));
        std::memcpy(at, &head, HEAD);
        if constexpr (N > HEAD) std::memcpy(at + HEAD, letters + HEAD, N - HEAD);
    } else {
        std::memcpy(at, letters, N);
    }
}

// The bytes an action adds, without the mark.
template <form_index Form>
[[gnu::always_inline]] inline std::size_t added(std::uint8_t add) {
    if constexpr (FORMS[Form].first == FIRST_MARKED)
        return add & ~FIRST_LETTER & 0xFFu;
    else
        return add;
}
