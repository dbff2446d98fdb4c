// The programs' pass over their two open files: the input's bytes through a
// libmorvek stream as DOS text in Shift-JIS, into the output.
#pragma once

#include "morvek.h"
#include "platform/file_stream.h"

namespace morvek {

// Reads `in` to its end (a read error ends it too, and a Ctrl-Z) and writes
// the converted text to `out`. Errors are left to the streams' close.
void convert_stream(morvek_stream* s, file_stream* in, file_stream* out);

}  // namespace morvek
