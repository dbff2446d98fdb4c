/*
 * Hands out buffered streams from a fixed pool plus three standard ones, each with its block
 * inside the struct, so nothing is allocated. A slot is free while its kind is STREAM_CLOSED;
 * reset claims it once the host file is open, and close_stream frees it. Output waits in the block
 * until it fills or is flushed, so what is buffered is lost unless the stream is closed or flushed
 * before the process ends.
 */
#include "platform/file_stream.h"

#include <cstring>

namespace morvek {

namespace {

// The program needs two files at a time; the rest is headroom.
constexpr int FILE_STREAMS = 4;
// Static storage starts zeroed, and zero is STREAM_CLOSED, so every slot begins free.
file_stream file_pool[FILE_STREAMS];
file_stream std_in;
file_stream std_out;
file_stream std_err;

void reset(file_stream* s, stream_kind kind, host_file file) {
    s->kind = kind;
    s->pos = s->block;
    // A reader starts with nothing unread, a writer with the whole block as room.
    s->end = kind == STREAM_WRITE ? s->block + STREAM_BLOCK : s->block;
    s->ended = false;
    s->failed = false;
    s->error = 0;
    s->file = file;
}

file_stream* free_slot() {
    for (file_stream& s : file_pool)
        if (s.kind == STREAM_CLOSED) return &s;
    return nullptr;
}

void fail(file_stream* s) {
    // Only the first failure's code is kept; it must be fetched before another host call can
    // replace it.
    if (!s->failed) s->error = host_last_error();
    s->failed = true;
}

file_stream* standard_stream(file_stream* s, host_file file, stream_kind kind) {
    // Set up on first use only, so later calls keep what is buffered.
    if (s->kind == STREAM_CLOSED) reset(s, kind, file);
    return s;
}

}  // namespace

file_stream* open_read(const char* name) {
    file_stream* s = free_slot();
    // The slot is found before the file is opened, so a full pool leaves no file to close.
    if (s == nullptr) return nullptr;
    const host_file f = host_open_read(name);
    if (f == NO_FILE) return nullptr;
    reset(s, STREAM_READ, f);
    return s;
}

file_stream* open_stream(host_file f, stream_kind kind) {
    file_stream* s = free_slot();
    if (s == nullptr) return nullptr;
    reset(s, kind, f);
    return s;
}

file_stream* open_write(const char* name, const file_stream* input) {
    file_stream* s = free_slot();
    if (s == nullptr) return nullptr;
    // Opened without emptying, so that a file that is the input too is
    // refused before anything of it is lost.
    const host_file f = host_open_output(name);
    if (f == NO_FILE) return nullptr;
    const bool same = input != nullptr && host_same_file(host_identity_of(input->file), host_identity_of(f));
    if (same || !host_empty(f)) {
        host_close(f);
        return nullptr;
    }
    reset(s, STREAM_WRITE, f);
    return s;
}

bool close_stream(file_stream* s) {
    if (s->kind == STREAM_WRITE) flush_output(s);
    // The standard streams stay open for the process end.
    if (s == &std_in || s == &std_out || s == &std_err) return !s->failed;
    if (!host_close(s->file)) fail(s);
    s->kind = STREAM_CLOSED;
    return !s->failed;
}

file_stream* standard_input() { return standard_stream(&std_in, host_standard_input(), STREAM_READ); }
file_stream* standard_output() { return standard_stream(&std_out, host_standard_output(), STREAM_WRITE); }
file_stream* standard_error() { return standard_stream(&std_err, host_standard_error(), STREAM_WRITE); }

void close_all_streams() {
    for (file_stream& s : file_pool)
        if (s.kind != STREAM_CLOSED) close_stream(&s);
    if (std_out.kind != STREAM_CLOSED) flush_output(&std_out);
    if (std_err.kind != STREAM_CLOSED) flush_output(&std_err);
}

bool read_more(file_stream* s) {
    const std::size_t kept = static_cast<std::size_t>(s->end - s->pos);
    if (kept > 0 && s->pos != s->block) std::memmove(s->block, s->pos, kept);
    s->pos = s->block;
    s->end = s->block + kept;
    if (s->ended) return false;
    // A full block has no room, and a read of 0 bytes would look like the end of input.
    if (kept == STREAM_BLOCK) return true;
    // With 12 bytes kept, at most 524288 - 12 = 524276 are read.
    const long n = host_read(s->file, s->end, STREAM_BLOCK - kept);
    if (n > 0) {
        s->end += n;
        return true;
    }
    if (n < 0) fail(s);
    s->ended = true;
    return false;
}

void flush_output(file_stream* s) {
    const std::size_t n = static_cast<std::size_t>(s->pos - s->block);
    if (n != 0 && !host_write(s->file, s->block, n)) fail(s);
    // The block is emptied even after a failed write, so write_bytes gets room and its loop ends.
    s->pos = s->block;
    s->end = s->block + STREAM_BLOCK;
}

void write_bytes(file_stream* s, const unsigned char* p, std::size_t n) {
    while (n > 0) {
        if (s->pos == s->end) flush_output(s);
        const std::size_t room = static_cast<std::size_t>(s->end - s->pos);
        const std::size_t k = n < room ? n : room;
        std::memcpy(s->pos, p, k);
        s->pos += k;
        p += k;
        n -= k;
    }
}

}  // namespace morvek
