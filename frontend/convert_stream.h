// The converter's pass over the two open files: the input's bytes through
// the transform as DOS text in Shift-JIS, into the output.
#pragma once

#include "converter/romaji.h"
#include "platform/file_stream.h"

// Reads `in` to its end (a read error ends it too, and a Ctrl-Z) and writes
// the converted text to `out`. Errors are left to the streams' close.
void convert_stream(file_stream* in, file_stream* out, letter_style style);
