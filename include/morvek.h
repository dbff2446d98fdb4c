/* libmorvek: the kana of Japanese text written as romaji, every other byte
 * copied exactly. The text is Shift-JIS (code page 932) or UTF-8, in memory,
 * whole or in pieces of any size. See morvek(3).
 *
 * Every function is safe to call from any thread; a stream is used by one
 * thread at a time. Nothing is allocated but by morvek_stream_new. */
#ifndef MORVEK_H
#define MORVEK_H

#include <stddef.h>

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

#define MORVEK_VERSION_MAJOR 1
#define MORVEK_VERSION_MINOR 2
#define MORVEK_VERSION_PATCH 0

/* The version of the library that runs, "1.2.0". */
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

/* A style, encoding or flag that does not exist; NULL with a size above 0. */
#define MORVEK_ERROR_ARGUMENT (-1)
/* The output does not fit. */
#define MORVEK_ERROR_ROOM (-2)

/* At least the output of any in_size input bytes, in any style (with a
 * stream, of any piece of that size or of morvek_stream_finish for 0), and
 * close to it; SIZE_MAX where that does not fit in a size_t, 0 for an
 * encoding or flags that do not exist. */
MORVEK_API size_t morvek_bound(size_t in_size, int encoding, unsigned flags);

/* Converts the whole text [in, in + in_size) into [out, out + out_size) and
 * returns the bytes written, or an error. Nothing is written past out_size;
 * MORVEK_ERROR_ROOM only when the whole result does not fit (out_size of
 * morvek_bound(in_size, ...) always suffices). */
MORVEK_API ptrdiff_t morvek_convert(const void *in, size_t in_size, void *out, size_t out_size, int style,
                                    int encoding, unsigned flags);

/* A text in pieces of any size, down to one byte: the pieces' output joined
 * is what morvek_convert makes of the whole text, wherever it is cut. */
typedef struct morvek_stream morvek_stream;

/* A new stream, or NULL for arguments that do not exist or when memory is
 * short. The one call that allocates. */
MORVEK_API morvek_stream *morvek_stream_new(int style, int encoding, unsigned flags);

/* Takes all of the piece and writes the output that is final so far (the
 * stream holds back the last letters of a run that a later kana may
 * rewrite, and the bytes of a code that the piece cuts). Needs out_size of
 * at least morvek_bound(in_size, ...); with less it returns
 * MORVEK_ERROR_ROOM and takes nothing. */
MORVEK_API ptrdiff_t morvek_stream_feed(morvek_stream *s, const void *in, size_t in_size, void *out,
                                        size_t out_size);

/* Ends the text: writes the rest, at most morvek_bound(0, ...) bytes, and
 * the stream starts a new text. MORVEK_ERROR_ROOM, and nothing done, where
 * the rest does not fit. */
MORVEK_API ptrdiff_t morvek_stream_finish(morvek_stream *s, void *out, size_t out_size);

/* Frees the stream; NULL does nothing. */
MORVEK_API void morvek_stream_free(morvek_stream *s);

#ifdef __cplusplus
}
#endif

#endif /* MORVEK_H */
