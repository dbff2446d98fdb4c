#include "platform/text_stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#if defined(__SSE2__) && !defined(MORVEK_NO_SIMD)
#include <emmintrin.h>
#define MORVEK_SSE2 1
#endif

namespace {

// The program needs two files at a time; the rest is headroom.
constexpr int FILE_STREAMS = 4;
text_stream file_pool[FILE_STREAMS];
text_stream std_out;
text_stream std_err;

void reset_read(text_stream* s, stream_kind kind) {
    s->kind = kind;
    s->pos = s->block;
    s->end = s->block;
    s->ended = false;
    s->failed = false;
    s->fd = -1;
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

bool write_all(int fd, const unsigned char* p, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

text_stream* standard_stream(text_stream* s, int fd) {
    if (s->kind == STREAM_CLOSED) {
        reset_write(s, STREAM_FILE_WRITE);
        s->fd = fd;
    }
    return s;
}

}  // namespace

text_stream* open_read_text(const char* name) {
    text_stream* s = free_slot();
    if (s == nullptr) return nullptr;
    int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    // A directory opens on Linux but is no text to read.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    reset_read(s, STREAM_FILE_READ);
    s->fd = fd;
    return s;
}

text_stream* open_write_text(const char* name, const text_stream* input) {
    text_stream* s = free_slot();
    if (s == nullptr) return nullptr;
    // Opened without O_TRUNC, so that the identity can be checked before
    // anything is emptied.
    int fd = ::open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    struct stat out_st;
    if (::fstat(fd, &out_st) != 0) {
        ::close(fd);
        return nullptr;
    }
    if (S_ISREG(out_st.st_mode)) {
        struct stat in_st;
        bool same = input != nullptr && input->kind == STREAM_FILE_READ &&
                    ::fstat(input->fd, &in_st) == 0 && S_ISREG(in_st.st_mode) &&
                    in_st.st_dev == out_st.st_dev && in_st.st_ino == out_st.st_ino;
        if (same || ::ftruncate(fd, 0) != 0) {
            ::close(fd);
            return nullptr;
        }
    }
    reset_write(s, STREAM_FILE_WRITE);
    s->fd = fd;
    return s;
}

bool close_text(text_stream* s) {
    bool ok = !s->failed;
    if (s->kind == STREAM_FILE_WRITE || s->kind == STREAM_MEMORY_WRITE) {
        flush_output(s);
        ok = !s->failed;
    }
    if (s->kind == STREAM_FILE_READ || s->kind == STREAM_FILE_WRITE) {
        if (s == &std_out || s == &std_err) return ok;
        if (::close(s->fd) != 0) ok = false;
    }
    s->kind = STREAM_CLOSED;
    return ok;
}

text_stream* standard_output() { return standard_stream(&std_out, 1); }
text_stream* standard_error() { return standard_stream(&std_err, 2); }

void open_memory_read(text_stream* s, const unsigned char* data, std::uint64_t len,
                      std::size_t first_chunk, std::size_t chunk) {
    reset_read(s, STREAM_MEMORY_READ);
    s->mem_src = data;
    s->mem_len = len;
    s->first_chunk = first_chunk;
    s->chunk = chunk;
}

void open_memory_write(text_stream* s, unsigned char* dst, std::uint64_t cap) {
    reset_write(s, STREAM_MEMORY_WRITE);
    s->mem_dst = dst;
    s->mem_len = cap;
}

std::uint64_t memory_written(const text_stream* s) { return s->mem_done; }

void close_all_streams() {
    for (text_stream& s : file_pool)
        if (s.kind != STREAM_CLOSED) close_text(&s);
    if (std_out.kind != STREAM_CLOSED) flush_output(&std_out);
    if (std_err.kind != STREAM_CLOSED) flush_output(&std_err);
}

bool refill_input(text_stream* s) {
    if (s->ended) return false;
    if (s->kind == STREAM_MEMORY_READ) {
        std::uint64_t left = s->mem_len - s->mem_done;
        std::size_t want = (s->mem_done == 0 && s->first_chunk != 0) ? s->first_chunk : s->chunk;
        if (want == 0 || want > STREAM_BLOCK) want = STREAM_BLOCK;
        if (left < want) want = static_cast<std::size_t>(left);
        if (want == 0) {
            s->ended = true;
            return false;
        }
        std::memcpy(s->block, s->mem_src + s->mem_done, want);
        s->mem_done += want;
        s->pos = s->block;
        s->end = s->block + want;
        return true;
    }
    for (;;) {
        ssize_t n = ::read(s->fd, s->block, STREAM_BLOCK);
        if (n > 0) {
            s->pos = s->block;
            s->end = s->block + n;
            return true;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) s->failed = true;
        s->ended = true;
        return false;
    }
}

void flush_output(text_stream* s) {
    std::size_t n = static_cast<std::size_t>(s->pos - s->block);
    if (n != 0) {
        if (s->kind == STREAM_MEMORY_WRITE) {
            if (s->mem_dst != nullptr) {
                if (s->mem_len - s->mem_done < n) {
                    s->failed = true;
                    n = static_cast<std::size_t>(s->mem_len - s->mem_done);
                }
                std::memcpy(s->mem_dst + s->mem_done, s->block, n);
            }
            s->mem_done += n;
        } else if (!write_all(s->fd, s->block, n)) {
            s->failed = true;
        }
    }
    s->pos = s->block;
    s->end = s->block + STREAM_BLOCK;
}

namespace {

inline bool needs_look(unsigned c) { return c >= 0x80 || c == 0x0A || c == 0x0D || c == 0x1A; }

}  // namespace

void copy_ascii_run(text_stream* in, text_stream* out) {
    unsigned char* p = in->pos;
    unsigned char* const e = in->end;
    while (p < e) {
        if (out->end - out->pos < 64) flush_output(out);
        unsigned char* o = out->pos;
        unsigned char* const oe = out->end;
#ifdef MORVEK_SSE2
        const __m128i lf = _mm_set1_epi8(0x0A);
        const __m128i cr = _mm_set1_epi8(0x0D);
        const __m128i sub = _mm_set1_epi8(0x1A);
        while (e - p >= 16 && oe - o >= 32) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            __m128i hit = _mm_or_si128(
                v, _mm_or_si128(_mm_cmpeq_epi8(v, lf),
                                _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, sub))));
            unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), v);
            if (mask == 0) {
                p += 16;
                o += 16;
                continue;
            }
            unsigned i = static_cast<unsigned>(__builtin_ctz(mask));
            p += i;
            o += i;
            if (*p != 0x0A) goto done;
            o[0] = 0x0D;
            o[1] = 0x0A;
            o += 2;
            ++p;
        }
#endif
        while (p < e && oe - o >= 2) {
            unsigned c = *p;
            if (needs_look(c)) {
                if (c != 0x0A) goto done;
                *o++ = 0x0D;
            }
            *o++ = static_cast<unsigned char>(c);
            ++p;
        }
        out->pos = o;
        continue;
    done:
        out->pos = o;
        break;
    }
    in->pos = p;
}

void write_text(text_stream* s, const char* text) {
    for (const char* p = text; *p != '\0'; ++p) write_text_byte(s, static_cast<unsigned char>(*p));
}

void write_formatted(text_stream* s, const char* format, const char* arg) {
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
