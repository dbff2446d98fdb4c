// Buffered byte streams over the host's files: the two files of a run and
// the standard streams. Bytes pass as they are; what is behind them differs
// by host (platform/host.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/host.h"

namespace morvek {

inline constexpr std::size_t STREAM_BLOCK = 512 * 1024;

enum stream_kind : std::uint8_t {
    STREAM_CLOSED,
    STREAM_READ,
    STREAM_WRITE,
};

struct file_stream {
    // Reading: the unread bytes are [pos, end). Writing: free room is [pos, end).
    unsigned char* pos;
    unsigned char* end;
    stream_kind kind;
    bool ended;   // reading: end of input or a read error seen, no more reads
    bool failed;  // a read or write error happened
    int error;    // the first one's host_last_error()
    host_file file;
    unsigned char block[STREAM_BLOCK];
};

// Opening and closing. Open functions return null on failure, and
// host_last_error() says why.
file_stream* open_read(const char* name);
// A stream over a file that the host layer opened (host_open_output,
// host_create_beside, a standard stream's); null where no stream is free.
file_stream* open_stream(host_file f, stream_kind kind);
// Fails when the output is the same regular file as `input` (it would be
// emptied before a byte of it is read).
file_stream* open_write(const char* name, const file_stream* input);
// Writes out what is buffered and releases the stream; false when any read or
// write on it failed, or the host's close failed.
bool close_stream(file_stream* s);
// Writes out and closes every stream still open, ignoring the results: what
// the process end does.
void close_all_streams();

file_stream* standard_input();
file_stream* standard_output();
file_stream* standard_error();

// Keeps the unread bytes, moved to the start of the block, and reads more
// after them; false once the input has ended (a read error counts as the
// end, and closing the stream reports it).
bool read_more(file_stream* s);

// Writes out what is buffered, and the room is the whole block again.
void flush_output(file_stream* s);
void write_bytes(file_stream* s, const unsigned char* p, std::size_t n);

}  // namespace morvek
