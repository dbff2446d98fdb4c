// Helpers shared by the tests.
#pragma once

#include <cstddef>
#include <string>

#include "converter/letters.h"
#include "morvek.h"

namespace morvek {

// UTF-8 text to Shift-JIS bytes (iconv); aborts the test program on failure.
std::string sjis(const std::string& utf8);
// Shift-JIS bytes to UTF-8, or "" with ok = false when they do not decode.
std::string utf8_of_sjis(const std::string& bytes, bool* ok);
// UTF-8 to code page 932 and back (Windows' Shift-JIS, which has more
// characters), or "" with ok = false where a character does not make the trip.
std::string cp932(const std::string& utf8, bool* ok);
std::string utf8_of_cp932(const std::string& bytes, bool* ok);
// The bytes as hexadecimal pairs, for failure messages.
std::string hex(const std::string& bytes);
// Appends the UTF-8 form of a code point below U+10000.
void put_utf8(std::string& s, unsigned point);

// The tests' random numbers: the same sequence from a seed on every host
// and every run, so that a failure can be run again.
struct test_random {
    unsigned state;
};
inline unsigned random_below(test_random* r, unsigned n) {
    r->state = r->state * 1103515245u + 12345u;
    return (r->state >> 8) % n;
}

// How a test converts: the style, the encoding and the flags of the API.
struct options {
    letter_style style = STYLE_UPPER;
    int encoding = MORVEK_SHIFT_JIS;
    unsigned flags = MORVEK_DOS_TEXT;
};

// The whole text through morvek_convert, with room of morvek_bound's size
// and `extra_room` bytes more (the bulk scan takes its steps only with room
// to spare).
std::string convert(const std::string& in, const options& o = {}, std::size_t extra_room = 4096);
// The same through a stream: a first piece of `first` bytes (0: as `piece`),
// then pieces of `piece` bytes (0: the rest at once). Each feed gets room of
// morvek_bound's size and `extra_room` bytes more.
std::string convert_in_pieces(const std::string& in, const options& o, std::size_t first, std::size_t piece,
                              std::size_t extra_room = 4096);

// The same through morvek_stream_convert: a first piece of `first` bytes
// (0: as `piece`), then pieces of `piece` bytes (0: the rest at once), the
// last with end; each call with `room` bytes of output, and never a byte
// written past them. A broken promise (an error, MORVEK_MORE_OUTPUT with
// room left, input not taken, a write past the room) shows in the result.
std::string convert_streamed(const std::string& in, const options& o, std::size_t first, std::size_t piece,
                             std::size_t room);

// The conversion written the plain way: the DOS text conversion, then one
// code at a time through the kana rules, with pending letters of any
// number. Every implementation of the pass must give exactly these bytes.
std::string reference_convert(const std::string& in, const options& o = {});

// Upper-case letters as `style` writes one run of them, in the encoding.
std::string styled(const std::string& upper, letter_style style, int encoding = MORVEK_SHIFT_JIS);

// Runs `f` once with each implementation of the pass that this processor
// has, chosen for the library, and with the first again after.
template <class F>
void for_each_implementation(F f);

}  // namespace morvek

#include "converter/implementations.h"

namespace morvek {

template <class F>
void for_each_implementation(F f) {
    const implementation* before = chosen_implementation();
    for (int i = 0; i < IMPLEMENTATION_COUNT; ++i) {
        if (!IMPLEMENTATIONS[i].available()) continue;
        choose_implementation(&IMPLEMENTATIONS[i]);
        f(IMPLEMENTATIONS[i].name);
    }
    choose_implementation(before);
}

}  // namespace morvek
