// What each host does its own way: files, the standard streams, the start
// and end of the process, and the command words. One file per host stands
// behind this (host_posix.cpp, host_windows.cpp); the build picks one, and
// nothing above platform/ knows which.
#pragma once

#include <cstddef>
#include <cstdint>

namespace morvek {

// An open file of the host: a descriptor or a handle.
using host_file = std::intptr_t;
inline constexpr host_file NO_FILE = -1;

// Opens a file for reading; NO_FILE when it cannot be opened or is a folder.
host_file host_open_read(const char* name);
// Opens a file for writing, creating it. A regular file is emptied, unless
// it is the same file as `input` (under any name), which is refused with
// NO_FILE before anything is emptied.
host_file host_open_write(const char* name, host_file input);
// Bytes read into `buf` (at most `n`), 0 at end of input, -1 on an error.
long host_read(host_file f, unsigned char* buf, std::size_t n);
// Writes all `n` bytes; false on any error (a pipe whose reader has gone too).
bool host_write(host_file f, const unsigned char* p, std::size_t n);
bool host_close(host_file f);

host_file host_standard_output();
host_file host_standard_error();

// The host's start-up: readies the process (standard streams that are
// missing go to the null device, so no file opened later takes their place;
// a write to a pipe without a reader fails rather than ending the process)
// and hands over the command words, argv[0] first, as this host delivers
// them. May replace *argc and *argv.
void start_process(int* argc, char*** argv);

// The program's name as the usage text writes it: `argv0` in the bytes the
// messages are written in.
const char* program_name(const char* argv0);

// Ends the process with `status`; the streams above are closed before.
[[noreturn]] void end_process(int status);

}  // namespace morvek
