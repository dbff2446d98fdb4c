// The converter: one pass over Shift-JIS text that writes every kana run as
// romaji and copies every other byte.
#pragma once

#include "converter/romaji.h"
#include "platform/text_stream.h"

enum kana_script : unsigned char {
    SCRIPT_HIRAGANA = 1,
    SCRIPT_KATAKANA = 2,
};

inline constexpr unsigned LONG_VOWEL_MARK = 0x815B;

// Reads `in` to its end and writes the converted text to `out`. It never
// fails: read errors end the input, write errors are left to the stream.
void convert_stream(text_stream* in, text_stream* out, letter_style style);
