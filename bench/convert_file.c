/* A file through libmorvek's stream, as a program of someone else's would
 * convert one, for the benchmark of UTF-8 text, which the programs do not
 * read: convert_file shift_jis|utf-8 DOS(0|1) IN OUT */
#include <stdio.h>
#include <string.h>

#include "morvek.h"

/* The programs' blocks: 512 KiB read, converted in pieces of 128 KiB. */
#define BLOCK (512 << 10)
#define PIECE (128 << 10)

static char block[BLOCK];
static char room[4 * PIECE + 64];

int main(int argc, char **argv)
{
    int encoding;
    unsigned flags;
    FILE *in, *out;
    morvek_stream *s;
    size_t n, at, piece;
    ptrdiff_t w;

    if (argc != 5) {
        fprintf(stderr, "usage: %s shift_jis|utf-8 0|1 IN OUT\n", argv[0]);
        return 2;
    }
    encoding = strcmp(argv[1], "utf-8") == 0 ? MORVEK_UTF8 : MORVEK_SHIFT_JIS;
    flags = strcmp(argv[2], "1") == 0 ? MORVEK_DOS_TEXT : 0;
    in = fopen(argv[3], "rb");
    out = fopen(argv[4], "wb");
    s = morvek_stream_new(MORVEK_UPPER, encoding, flags);
    if (in == NULL || out == NULL || s == NULL || morvek_bound(PIECE, encoding, flags) > sizeof room)
        return 1;
    while ((n = fread(block, 1, BLOCK, in)) > 0)
        for (at = 0; at < n; at += piece) {
            piece = n - at < PIECE ? n - at : PIECE;
            w = morvek_stream_feed(s, block + at, piece, room, sizeof room);
            if (w < 0 || fwrite(room, 1, (size_t)w, out) != (size_t)w)
                return 1;
        }
    w = morvek_stream_finish(s, room, sizeof room);
    if (w < 0 || fwrite(room, 1, (size_t)w, out) != (size_t)w)
        return 1;
    morvek_stream_free(s);
    return ferror(in) || fclose(out) != 0;
}
