/* libmorvek: the kana of Japanese text written as romaji, every other byte
 * copied exactly. The text is Shift-JIS (code page 932) or UTF-8, in memory,
 * whole or in pieces of any size, into output buffers of any size. See
 * morvek(3).
 *
 * Every function is safe to call from any thread; a stream is used by one
 * thread at a time. Nothing is allocated but by morvek_stream_new. The input
 * and the output of a call must not overlap. */
#ifndef MORVEK_H
#define MORVEK_H

#include <stddef.h>

#include "morvek_version.h"

#if defined(_WIN32) && defined(MORVEK_DLL_EXPORT)
#define MORVEK_API __declspec(dllexport)
#elif defined(_WIN32) && defined(MORVEK_DLL_IMPORT)
#define MORVEK_API __declspec(dllimport)
#elif defined(__GNUC__)
#define MORVEK_API __attribute__((visibility("default")))
#else
#define MORVEK_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The version of the library that runs, as MORVEK_VERSION_STRING is the
 * header's ("1.3.0"). */
MORVEK_API const char *morvek_version(void);

/* How the letters of a kana run are written: きゃく as KYAKU, kyaku, Kyaku (the
 * first letter of each run), or in the full-width letters of the encoding. */
enum morvek_style {
    MORVEK_UPPER = 0,
    MORVEK_LOWER = 1,
    MORVEK_CAPITAL = 2,
    MORVEK_WIDE_LOWER = 3,
    MORVEK_WIDE_UPPER = 4,
    MORVEK_WIDE_CAPITAL = 5
};

/* The encoding of the input, which the output keeps. */
enum morvek_encoding { MORVEK_SHIFT_JIS = 0, MORVEK_UTF8 = 1 };

/* DOS text: a CR is dropped and the byte after it taken as it is, the first
 * Ctrl-Z that does not follow a CR ends the input, LF is written as CR LF.
 * Without it every byte that is not kana is copied as it is. */
#define MORVEK_DOS_TEXT 1u

/* A style, encoding or flag that does not exist; a null pointer with a size
 * above 0; a position past its size; a buffer that would reach past the end
 * of the address space. */
#define MORVEK_ERROR_ARGUMENT (-1)
/* The output does not fit. */
#define MORVEK_ERROR_ROOM (-2)
/* morvek_stream_convert: the output buffer is full and there is more to
 * write; call again with room, nothing is lost. Not an error. */
#define MORVEK_MORE_OUTPUT 1

/* The error's name in a few English words; "no error" for 0 and above. */
MORVEK_API const char *morvek_error_name(ptrdiff_t code);

/* At least the output of any in_size input bytes, in any style (with a
 * stream, of any piece of that size or of morvek_stream_finish for 0), and
 * close to it; SIZE_MAX where that does not fit in a size_t, 0 for an
 * encoding or flags that do not exist. */
MORVEK_API size_t morvek_bound(size_t in_size, int encoding, unsigned flags);

/* Converts the whole text [in, in + in_size) into [out, out + out_size) and
 * returns the bytes written, or an error. Nothing is written past out_size;
 * MORVEK_ERROR_ROOM only when the whole result does not fit (room of
 * morvek_output_size(), or of morvek_bound(in_size, ...), always suffices). */
MORVEK_API ptrdiff_t morvek_convert(const void *in, size_t in_size, void *out, size_t out_size, int style,
                                    int encoding, unsigned flags);

/* Exactly the number of bytes morvek_convert writes for this text, or its
 * error, without writing them. */
MORVEK_API ptrdiff_t morvek_output_size(const void *in, size_t in_size, int style, int encoding, unsigned flags);

/* A text in pieces of any size, down to one byte: the pieces' output joined
 * is what morvek_convert makes of the whole text, wherever it is cut. */
typedef struct morvek_stream morvek_stream;

/* A new stream, or NULL for arguments that do not exist or when memory is
 * short. The one call that allocates. */
MORVEK_API morvek_stream *morvek_stream_new(int style, int encoding, unsigned flags);

/* The input and the output of morvek_stream_convert: the bytes from src + pos
 * to src + size are still to be converted, and dst + pos to dst + size is
 * the room left. The call moves both pos on. */
typedef struct morvek_in {
    const void *src;
    size_t size;
    size_t pos;
} morvek_in;

typedef struct morvek_out {
    void *dst;
    size_t size;
    size_t pos;
} morvek_out;

/* Converts what it can of in into out, in any room and any piece, down to
 * one byte of each: a letter that does not fit is written in part and the
 * rest on the next call. Returns 0 when all of in is taken; with end nonzero
 * (in holds the last of the text) only once everything is written, and the
 * stream then starts a new text. Returns MORVEK_MORE_OUTPUT when out is full
 * (out->pos == out->size) with more to write: call again with room (and the
 * same in, or with end the rest of it). MORVEK_ERROR_ARGUMENT for a null
 * stream, a null pointer with a size above 0, a pos past its size, or a
 * buffer that would reach past the end of memory; then nothing is done. */
MORVEK_API int morvek_stream_convert(morvek_stream *s, morvek_in *in, morvek_out *out, int end);

/* Takes all of the piece and writes the output that is final so far (the
 * stream holds back the last letters of a run that a later kana may
 * rewrite, and the bytes of a code that the piece cuts). Needs out_size of
 * at least morvek_bound(in_size, ...), and, after morvek_stream_convert
 * returned MORVEK_MORE_OUTPUT, room for what waits too; with less it returns
 * MORVEK_ERROR_ROOM and takes nothing. */
MORVEK_API ptrdiff_t morvek_stream_feed(morvek_stream *s, const void *in, size_t in_size, void *out,
                                        size_t out_size);

/* Ends the text: writes the rest, at most morvek_bound(0, ...) bytes (and
 * what waits after MORVEK_MORE_OUTPUT), and the stream starts a new text.
 * MORVEK_ERROR_ROOM, and nothing done, where the rest does not fit. */
MORVEK_API ptrdiff_t morvek_stream_finish(morvek_stream *s, void *out, size_t out_size);

/* Nonzero once a Ctrl-Z has ended the text (DOS text): whatever is fed
 * after it is dropped until the end, so a caller may stop reading. */
MORVEK_API int morvek_stream_ended(const morvek_stream *s);

/* Drops the text in progress, and what waits of it: the stream starts a new
 * text in its style, encoding and flags. NULL does nothing. */
MORVEK_API void morvek_stream_reset(morvek_stream *s);

/* Frees the stream; NULL does nothing. */
MORVEK_API void morvek_stream_free(morvek_stream *s);

#ifdef __cplusplus
}
#endif

#endif /* MORVEK_H */
