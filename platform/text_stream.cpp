/*
 * Buffers text between callers and host files, standard output and error, or memory, with one
 * struct holding a stream's whole state. A read goes through fill_input, which slides the unread
 * bytes to the front of the block, has read_raw_block append raw bytes and lets deliver convert
 * them in place. Output collects in the same block until a flush hands it to write_block, which
 * picks the host or the memory sink by kind. An error on the way only sets `failed`, so a caller
 * learns of it from close_text.
 */
#include "platform/text_stream.h"

#include <cstring>
#ifdef MORVEK_AVX2
#include <immintrin.h>
#endif

namespace {

// The program needs two files at a time; the rest is headroom.
constexpr int FILE_STREAMS = 4;
// Static storage starts zeroed and STREAM_CLOSED is 0, so each slot is free, and both standard
// streams unopened, without any set-up.
text_stream file_pool[FILE_STREAMS];
text_stream std_out;
text_stream std_err;

// Sets every field but the block's bytes, since a caller's own stream may hold anything. With pos
// equal to end nothing is unread, so the first fill_input has to read.
void reset_read(text_stream* s, stream_kind kind) {
    s->kind = kind;
    s->pos = s->block;
    s->end = s->block;
    s->ended = false;
    s->failed = false;
    s->cr_pending = false;
    s->file = NO_FILE;
    s->mem_src = nullptr;
    s->mem_dst = nullptr;
    s->mem_len = 0;
    s->mem_done = 0;
    s->first_chunk = 0;
    s->chunk = 0;
}

void reset_write(text_stream* s, stream_kind kind) {
    reset_read(s, kind);
    s->end = s->block + STREAM_BLOCK;
}

text_stream* free_slot() {
    for (text_stream& s : file_pool)
        if (s.kind == STREAM_CLOSED) return &s;
    return nullptr;
}

// Only the first call sets the stream up. Later calls must leave it alone, or bytes still buffered
// and a remembered failure would be lost.
text_stream* standard_stream(text_stream* s, host_file file) {
    if (s->kind == STREAM_CLOSED) {
        reset_write(s, STREAM_FILE_WRITE);
        s->file = file;
    }
    return s;
}

}  // namespace

text_stream* open_read_text(const char* name) {
    text_stream* s = free_slot();
    if (s == nullptr) return nullptr;
    const host_file f = host_open_read(name);
    if (f == NO_FILE) return nullptr;
    reset_read(s, STREAM_FILE_READ);
    s->file = f;
    return s;
}

text_stream* open_write_text(const char* name, const text_stream* input) {
    // The slot is found before the host is asked, so a full pool returns null with no file opened.
    // If the host refuses, the slot is still marked closed and stays free.
    text_stream* s = free_slot();
    if (s == nullptr) return nullptr;
    const bool from_file = input != nullptr && input->kind == STREAM_FILE_READ;
    const host_file f = host_open_write(name, from_file ? input->file : NO_FILE);
    if (f == NO_FILE) return nullptr;
    reset_write(s, STREAM_FILE_WRITE);
    s->file = f;
    return s;
}

bool close_text(text_stream* s) {
    bool ok = !s->failed;
    if (s->kind == STREAM_FILE_WRITE || s->kind == STREAM_MEMORY_WRITE) {
        // The flush can itself fail, so the result is taken again after it.
        flush_output(s);
        ok = !s->failed;
    }
    if (s->kind == STREAM_FILE_READ || s->kind == STREAM_FILE_WRITE) {
        // The standard streams are flushed but keep their handle and kind, so they can be written
        // again, and an earlier failure still counts at the next close.
        if (s == &std_out || s == &std_err) return ok;
        if (!host_close(s->file)) ok = false;
    }
    s->kind = STREAM_CLOSED;
    return ok;
}

text_stream* standard_output() { return standard_stream(&std_out, host_standard_output()); }
text_stream* standard_error() { return standard_stream(&std_err, host_standard_error()); }

void open_memory_read(text_stream* s, const unsigned char* data, std::uint64_t len,
                      std::size_t first_chunk, std::size_t chunk) {
    reset_read(s, STREAM_MEMORY_READ);
    s->mem_src = data;
    s->mem_len = len;
    s->first_chunk = first_chunk;
    s->chunk = chunk;
}

void open_memory_write(text_stream* s, unsigned char* dst, std::uint64_t cap, std::size_t block) {
    reset_write(s, STREAM_MEMORY_WRITE);
    s->mem_dst = dst;
    s->mem_len = cap;
    if (block != 0 && block < STREAM_BLOCK) s->end = s->block + block;
    s->chunk = static_cast<std::size_t>(s->end - s->block);
}

std::uint64_t memory_written(const text_stream* s) { return s->mem_done; }

void close_all_streams() {
    for (text_stream& s : file_pool)
        if (s.kind != STREAM_CLOSED) close_text(&s);
    if (std_out.kind != STREAM_CLOSED) flush_output(&std_out);
    if (std_err.kind != STREAM_CLOSED) flush_output(&std_err);
}

namespace {

// The first CR or Ctrl-Z in [p, e), or e.
unsigned char* find_cr_or_sub(unsigned char* p, unsigned char* e) {
#ifdef MORVEK_SIMD
    const __m128i cr = _mm_set1_epi8(0x0D);
    const __m128i sub = _mm_set1_epi8(0x1A);
    // Both are rare: 64 bytes are tested at once, and the 16 that hold one
    // are found again below.
    for (; e - p >= 64; p += 64) {
        __m128i any = _mm_setzero_si128();
        for (int j = 0; j < 4; ++j) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * j));
            any = _mm_or_si128(any, _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, sub)));
        }
        if (_mm_movemask_epi8(any) != 0) break;
    }
    for (; e - p >= 16; p += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // Bit i of the mask stands for byte i, so the lowest set bit is the first match: a CR at p
        // + 5 gives 0x20, and counting trailing zeros gives 5.
        unsigned mask = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, sub))));
        if (mask != 0) return p + __builtin_ctz(mask);
    }
#endif
    for (; p < e; ++p)
        if (*p == 0x0D || *p == 0x1A) return p;
    return e;
}

#ifdef MORVEK_AVX2
// The same, 64 bytes at a time with AVX2, where the processor has it.
__attribute__((target("avx2"))) unsigned char* find_cr_or_sub_avx2(unsigned char* p, unsigned char* e) {
    const __m256i cr = _mm256_set1_epi8(0x0D);
    const __m256i sub = _mm256_set1_epi8(0x1A);
    for (; e - p >= 64; p += 64) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        const __m256i any = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(a, cr), _mm256_cmpeq_epi8(a, sub)),
                                            _mm256_or_si256(_mm256_cmpeq_epi8(b, cr), _mm256_cmpeq_epi8(b, sub)));
        if (_mm256_movemask_epi8(any) != 0) break;
    }
    // Finds the exact place in the 64 bytes that stopped the loop, or searches the tail of fewer
    // than 64.
    return find_cr_or_sub(p, e);
}

unsigned char* find_special(unsigned char* p, unsigned char* e) {
    // The AVX2 twin is compiled for that instruction set whatever the rest of the build targets,
    // so it may run only after this check.
    return __builtin_cpu_supports("avx2") ? find_cr_or_sub_avx2(p, e) : find_cr_or_sub(p, e);
}
#else
unsigned char* find_special(unsigned char* p, unsigned char* e) { return find_cr_or_sub(p, e); }
#endif

// Turns the raw bytes [p, e) into delivered bytes in place and returns
// their end: a CR is dropped and the byte after it kept unchecked (across
// blocks too), and a Ctrl-Z ends the input.
unsigned char* deliver(text_stream* s, unsigned char* p, unsigned char* e) {
    unsigned char* w = p;
    if (s->cr_pending && p < e) {
        s->cr_pending = false;
        ++p;
        ++w;
    }
    // w trails p by the number of CRs dropped. For 41 0D 0A 42 the first run stays in place, the
    // 0A moves to index 1 and the 42 to index 2, so 3 bytes are delivered. In 0D 1A the 1A is
    // copied as data and does not end the input.
    for (;;) {
        unsigned char* special = find_special(p, e);
        if (w != p) std::memmove(w, p, static_cast<std::size_t>(special - p));
        w += special - p;
        p = special;
        if (p == e) return w;
        if (*p == 0x1A) {
            s->ended = true;
            return w;
        }
        ++p;  // the CR
        if (p == e) {
            s->cr_pending = true;
            return w;
        }
        *w++ = *p++;
    }
}

// Reads raw bytes into [s->end, block end); false at end of input.
bool read_raw_block(text_stream* s) {
    std::size_t room = static_cast<std::size_t>(s->block + STREAM_BLOCK - s->end);
    if (s->kind == STREAM_MEMORY_READ) {
        std::uint64_t left = s->mem_len - s->mem_done;
        // With 10 bytes, a first_chunk of 3 and a chunk of 4, the refills are 3, 4 and 3 bytes,
        // and the next call returns false.
        std::size_t want = (s->mem_done == 0 && s->first_chunk != 0) ? s->first_chunk : s->chunk;
        if (want == 0 || want > room) want = room;
        if (left < want) want = static_cast<std::size_t>(left);
        if (want == 0) return false;
        std::memcpy(s->end, s->mem_src + s->mem_done, want);
        s->mem_done += want;
        s->end = deliver(s, s->end, s->end + want);
        return true;
    }
    const long n = host_read(s->file, s->end, room);
    if (n > 0) {
        s->end = deliver(s, s->end, s->end + n);
        // True means raw bytes were read, not that any were delivered: a block of a single CR adds
        // none, which is why fill_input loops.
        return true;
    }
    if (n < 0) s->failed = true;
    return false;
}

}  // namespace

bool fill_input(text_stream* s, std::size_t need) {
    std::size_t kept = static_cast<std::size_t>(s->end - s->pos);
    if (kept >= need) return true;
    std::memmove(s->block, s->pos, kept);
    s->pos = s->block;
    s->end = s->block + kept;
    while (static_cast<std::size_t>(s->end - s->pos) < need) {
        if (s->ended || !read_raw_block(s)) {
            // Set for a plain end or an error too, so later calls do not read again. The bytes
            // that did arrive remain in [pos, end) for the caller.
            s->ended = true;
            return false;
        }
    }
    return true;
}

namespace {

void write_block(text_stream* s, std::size_t n) {
    if (s->kind == STREAM_MEMORY_WRITE) {
        if (s->mem_dst != nullptr) {
            // On overflow the part that fits is still stored, so mem_done never passes the
            // capacity.
            if (s->mem_len - s->mem_done < n) {
                s->failed = true;
                n = static_cast<std::size_t>(s->mem_len - s->mem_done);
            }
            std::memcpy(s->mem_dst + s->mem_done, s->block, n);
        }
        s->mem_done += n;
    } else if (!host_write(s->file, s->block, n)) {
        s->failed = true;
    }
}

// A memory output keeps its own buffer size in `chunk`.
unsigned char* buffer_end(text_stream* s) {
    return s->block + (s->kind == STREAM_MEMORY_WRITE ? s->chunk : STREAM_BLOCK);
}

}  // namespace

void flush_output(text_stream* s) {
    std::size_t n = static_cast<std::size_t>(s->pos - s->block);
    if (n != 0) write_block(s, n);
    // The buffer is emptied even when the write failed, so writers always find room and can go on.
    s->pos = s->block;
    s->end = buffer_end(s);
}

std::size_t flush_output_keeping(text_stream* s, std::size_t keep) {
    std::size_t n = static_cast<std::size_t>(s->pos - s->block);
    // With 100 bytes buffered and 30 to keep, 70 are written, the last 30 move to the start and 70
    // is returned, by which a caller can shift its own pointers into the buffer. With 30 or fewer
    // nothing is written or moved.
    if (n <= keep) return 0;
    write_block(s, n - keep);
    std::memmove(s->block, s->pos - keep, keep);
    s->pos = s->block + keep;
    s->end = buffer_end(s);
    return n - keep;
}

void write_text(text_stream* s, const char* text) {
    for (const char* p = text; *p != '\0'; ++p) write_text_byte(s, static_cast<unsigned char>(*p));
}

void write_formatted(text_stream* s, const char* format, const char* arg) {
    // "100%% of %s" with "x" gives "100% of x". A "%" before anything else, or at the very end, is
    // written as it is, and percent signs inside `arg` are not interpreted.
    for (const char* p = format; *p != '\0'; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            write_text(s, arg);
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            write_text_byte(s, '%');
            ++p;
        } else {
            write_text_byte(s, static_cast<unsigned char>(*p));
        }
    }
}
