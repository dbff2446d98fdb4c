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
// Opens a file for writing, creating it, but without emptying it, so that
// its identity can be checked first; host_empty empties it where it is a
// regular file.
host_file host_open_output(const char* name);
bool host_empty(host_file f);
// Bytes read into `buf` (at most `n`), 0 at end of input, -1 on an error.
long host_read(host_file f, unsigned char* buf, std::size_t n);
// Writes all `n` bytes; false on any error (a pipe whose reader has gone too).
bool host_write(host_file f, const unsigned char* p, std::size_t n);
bool host_close(host_file f);

// What names a regular file whatever path reached it (a link, case, a short
// name): the device or volume and the file's number there. `valid` is false
// for anything else (a pipe, a terminal, a device).
struct host_identity {
    bool valid;
    std::uint64_t volume;
    unsigned char id[16];
};
host_identity host_identity_of(host_file f);
bool host_same_file(const host_identity& a, const host_identity& b);

// A new file in the folder of `name`, open for writing, with its name in
// `made` (capacity bytes; strlen(name) + 64 is enough); host_copy_permissions
// gives it those of `name` (its mode, or its attributes), and host_rename
// puts it in place of `name` in one step.
host_file host_create_beside(const char* name, char* made, std::size_t capacity);
bool host_copy_permissions(host_file f, const char* name);
bool host_rename(const char* from, const char* to);
bool host_remove(const char* name);

// Why the last call of this layer that failed did (an errno, or Windows'
// error code), and that reason in the host's own words.
int host_last_error();
// (The text stays until the next call.)
const char* host_error_text(int error);

host_file host_standard_input();
host_file host_standard_output();
host_file host_standard_error();
// Whether a standard stream (0 input, 1 output, 2 error) was missing when
// the process started; the null device stands in for it.
bool host_standard_missing(int which);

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
