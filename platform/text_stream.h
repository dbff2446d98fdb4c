// Host text streams: buffered byte streams with the DOS text conversion,
// the same on every host (what differs is behind platform/host.h).
//
// Reading drops a CR and delivers the byte after it unchecked, ends the input
// at the first other Ctrl-Z (0x1A), and treats a read error as end of input
// (remembering it, so that closing the stream fails). The conversion is done
// on each block as it is read, so the unread bytes in [pos, end) are already
// the delivered ones. Writing turns every LF into CR LF; a failed write
// anywhere makes closing the stream fail.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/host.h"

// The SIMD paths have scalar twins that give the same bytes; defining
// MORVEK_SCALAR builds those instead (the sanitizer build tests them).
#if defined(__SSE2__) && !defined(MORVEK_SCALAR)
#define MORVEK_SIMD 1
#include <emmintrin.h>
#endif

inline constexpr std::size_t STREAM_BLOCK = 512 * 1024;

enum stream_kind : std::uint8_t {
    STREAM_CLOSED,
    STREAM_FILE_READ,
    STREAM_FILE_WRITE,
    STREAM_MEMORY_READ,
    STREAM_MEMORY_WRITE,
};

struct text_stream {
    // Reading: the unread bytes are [pos, end). Writing: free space is [pos, end).
    unsigned char* pos;
    unsigned char* end;
    stream_kind kind;
    bool ended;       // end of input, Ctrl-Z or read error seen: no more refills
    bool failed;      // a read or write error happened
    bool cr_pending;  // a block ended in CR: the next byte is delivered unchecked
    host_file file;
    // Memory source or sink (tests, fuzzing, benchmarks). A null sink only counts.
    const unsigned char* mem_src;
    unsigned char* mem_dst;
    std::uint64_t mem_len;   // source length, or sink capacity
    std::uint64_t mem_done;  // source bytes handed out, or sink bytes stored
    std::size_t first_chunk; // size of the first refill from memory, then chunk
    std::size_t chunk;       // a memory output: the size of its buffer
    unsigned char block[STREAM_BLOCK];
};

// Opening and closing. Open functions return null on failure.
text_stream* open_read_text(const char* name);
// Fails when the output is the same regular file as `input` (it would be
// emptied before a byte of it is read).
text_stream* open_write_text(const char* name, const text_stream* input);
// Writes out what is buffered and releases the stream; false when any read or
// write on it failed, or the host's close failed.
bool close_text(text_stream* s);
// Writes out and closes every stream still open, ignoring the results.
void close_all_streams();

// Standard output and standard error, with the same conversion as files.
text_stream* standard_output();
text_stream* standard_error();

// In-memory streams. The caller owns the storage of `s`. Input is handed out
// in refills of `first_chunk` bytes, then of `chunk` bytes (0 means a block).
void open_memory_read(text_stream* s, const unsigned char* data, std::uint64_t len,
                      std::size_t first_chunk = 0, std::size_t chunk = 0);
// Output goes to `dst` (capacity `cap`; overflowing it is a write failure),
// or is only counted when `dst` is null. It is buffered in `block` bytes
// (0 means STREAM_BLOCK), so that tests can move where the buffer fills.
void open_memory_write(text_stream* s, unsigned char* dst, std::uint64_t cap, std::size_t block = 0);
// Bytes stored (or counted) so far by a memory output, once it is flushed.
std::uint64_t memory_written(const text_stream* s);

// Makes at least `need` (at most 16) delivered bytes available in
// [pos, end), keeping the unread ones; false when the input ends first.
bool fill_input(text_stream* s, std::size_t need);

void flush_output(text_stream* s);
// Writes out all but the last `keep` buffered bytes, which move to the start
// of the buffer; returns how far they moved.
std::size_t flush_output_keeping(text_stream* s, std::size_t keep);

inline void write_raw(text_stream* s, unsigned c) {
    if (s->pos == s->end) flush_output(s);
    *s->pos++ = static_cast<unsigned char>(c);
}

inline void write_text_byte(text_stream* s, unsigned c) {
    if (c == 0x0A) write_raw(s, 0x0D);
    write_raw(s, c);
}

// Writes `text` as it stands; writes `format` with each "%s" replaced by
// `arg` ("%%" is a percent sign). Both go through the text conversion.
void write_text(text_stream* s, const char* text);
void write_formatted(text_stream* s, const char* format, const char* arg);
