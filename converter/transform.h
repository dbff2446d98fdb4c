// The converter as a transform over bytes in memory: a state record and one
// step that converts what it can of the available input into the output
// capacity given. It reads and writes nothing else, allocates nothing and
// knows no files. libmorvek (lib/morvek.cpp) is its one caller.
#pragma once

#include <cstddef>
#include <cstdint>

#include "converter/codes.h"
#include "converter/letters.h"

namespace morvek {

// The bytes the last letters of an open run may be rewritten in (four
// letters of three bytes), which a step holds back until the run ends or
// goes beyond them.
inline constexpr std::size_t HELD_CAPACITY = 12;
// The raw bytes of an incomplete code that a step leaves unconsumed: all but
// the last byte of a code, each after a CR that DOS text drops, and a CR
// after them (CR E3 CR 81 CR waits for the byte that CR keeps).
inline constexpr std::size_t CUT_CODE_MOST = 2 * (3 - 1) + 1;

struct transform_state {
    letter_style style;
    text_encoding encoding;
    // DOS text: a CR is dropped and the byte after it taken as it is, the
    // first other Ctrl-Z ends the input, and LF is written as CR LF.
    bool dos_text;
    bool ended;  // a Ctrl-Z has ended the input
    // The row of the open run in the table of actions (its script and the
    // class of its letters' ending); 0 when no run is open.
    std::uint16_t row;
    std::uint8_t held_len;
    unsigned char held[HELD_CAPACITY];
};

struct transform_result {
    std::size_t consumed;
    std::size_t written;
};

void start_transform(transform_state* s, letter_style style, text_encoding encoding, bool dos_text);

// Converts from the `src_len` bytes at `src` what it can into the `dst_len`
// bytes of output capacity at `dst`, and says how many it consumed and
// wrote. Without `at_end` it leaves an incomplete code unconsumed (at most
// CUT_CODE_MOST bytes), for the next step to get with the bytes after it,
// and holds back the last letters of an open run (at most HELD_CAPACITY
// bytes), which it writes at the start of the next step. With `at_end` the
// input ends with `src`: once it has consumed everything it holds nothing
// back. It stops early only where the capacity runs short (with less than
// the held letters, it may consume and write nothing), and then, even with
// `at_end`, the text goes on with the next step. Bytes of `dst` past those
// written may be overwritten. Each input byte makes at most four output
// bytes.
transform_result transform(transform_state* s, const unsigned char* src, std::size_t src_len, unsigned char* dst,
                           std::size_t dst_len, bool at_end);

}  // namespace morvek
