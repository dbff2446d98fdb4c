// Helpers shared by the tests.
#pragma once

#include <cstddef>
#include <string>

#include "converter/converter.h"

// UTF-8 text to Shift-JIS bytes (iconv); aborts the test program on failure.
std::string sjis(const std::string& utf8);
// Shift-JIS bytes to UTF-8, or "" with ok = false when they do not decode.
std::string utf8_of_sjis(const std::string& bytes, bool* ok);
// The bytes as hexadecimal pairs, for failure messages.
std::string hex(const std::string& bytes);

// Runs convert_stream over memory streams. The input is handed out in a first
// refill of `first_chunk` bytes, then in refills of `chunk` bytes (0: blocks);
// the output is buffered in `out_block` bytes (0: a stream block).
std::string convert(const std::string& in, letter_style style, std::size_t first_chunk = 0,
                    std::size_t chunk = 0, std::size_t out_block = 0);

// The conversion written the plain way: the text conversion, then one code at
// a time through the kana rules, with pending letters of any number. The
// pass and its fast paths must give exactly these bytes.
std::string reference_convert(const std::string& in, letter_style style);

// Upper-case letters as `style` writes one run of them.
std::string styled(const std::string& upper, letter_style style);
