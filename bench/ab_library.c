/* Two builds of libmorvek compared in memory, in one process: each
 * libmorvek.so is loaded on its own (RTLD_LOCAL), and they convert the same
 * file with morvek_convert in paired rounds, taking turns (which goes first
 * alternates), so that both meet the same moods of a shared machine. Prints
 * the median time of each, the median and the lowest of the per-round
 * ratios NEW/OLD, and checks that both wrote the same bytes.
 *
 *   ab_library [-r ROUNDS] [-s STYLE] [-d] OLD.so NEW.so FILE shift_jis|utf-8
 *
 * STYLE is 0 to 5 (morvek.h), -d converts as DOS text. Pin it as the
 * benchmark does: taskset -c 2 ab_library ... */
#include <dlfcn.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

typedef ptrdiff_t (*convert_fn)(const void *, size_t, void *, size_t, int, int, unsigned);

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

static int by_value(const void *a, const void *b)
{
    const double x = *(const double *)a, y = *(const double *)b;
    return x < y ? -1 : x > y;
}

static double median(double *v, int n)
{
    qsort(v, (size_t)n, sizeof *v, by_value);
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int main(int argc, char **argv)
{
    int rounds = 21, style = 0, arg = 1, r, k;
    unsigned flags = 0;
    convert_fn convert[2];
    unsigned char *in, *out[2];
    size_t size = 0, room;
    ptrdiff_t written[2];
    double *t[2], *ratio;
    FILE *f;

    for (; arg < argc && argv[arg][0] == '-'; ++arg) {
        if (strcmp(argv[arg], "-r") == 0 && arg + 1 < argc)
            rounds = atoi(argv[++arg]);
        else if (strcmp(argv[arg], "-s") == 0 && arg + 1 < argc)
            style = atoi(argv[++arg]);
        else if (strcmp(argv[arg], "-d") == 0)
            flags = 1;
        else
            break;
    }
    if (argc - arg != 4 || rounds < 1) {
        fprintf(stderr, "usage: %s [-r ROUNDS] [-s STYLE] [-d] OLD.so NEW.so FILE shift_jis|utf-8\n", argv[0]);
        return 2;
    }
    for (k = 0; k < 2; ++k) {
        void *lib = dlopen(argv[arg + k], RTLD_NOW | RTLD_LOCAL);
        if (lib == NULL || (*(void **)&convert[k] = dlsym(lib, "morvek_convert")) == NULL) {
            fprintf(stderr, "%s: %s\n", argv[arg + k], dlerror());
            return 1;
        }
    }
    if ((f = fopen(argv[arg + 2], "rb")) == NULL) {
        perror(argv[arg + 2]);
        return 1;
    }
    fseek(f, 0, SEEK_END);
    size = (size_t)ftell(f);
    rewind(f);
    in = malloc(size ? size : 1);
    if (in == NULL || fread(in, 1, size, f) != size)
        return 1;
    fclose(f);
    room = 4 * size + 32;
    for (k = 0; k < 2; ++k) {
        out[k] = malloc(room);
        t[k] = malloc(sizeof(double) * (size_t)rounds);
        if (out[k] == NULL || t[k] == NULL)
            return 1;
        memset(out[k], 0, room);
    }
    ratio = malloc(sizeof(double) * (size_t)rounds);
    const int encoding = strcmp(argv[arg + 3], "utf-8") == 0;
    for (r = -1; r < rounds; ++r) { /* round -1 warms up */
        for (int turn = 0; turn < 2; ++turn) {
            k = (r & 1) ? 1 - turn : turn;
            const double start = now();
            written[k] = convert[k](in, size, out[k], room, style, encoding, flags);
            const double took = now() - start;
            if (r >= 0)
                t[k][r] = took;
        }
        if (written[0] < 0 || written[0] != written[1] || memcmp(out[0], out[1], (size_t)written[0]) != 0) {
            fprintf(stderr, "the builds wrote different bytes\n");
            return 1;
        }
        if (r >= 0)
            ratio[r] = t[1][r] / t[0][r];
    }
    const double mb = size / 1e6;
    const double m_old = median(t[0], rounds), m_new = median(t[1], rounds), m_ratio = median(ratio, rounds);
    printf("%s: %.1f MB, old %.2f ms (%.0f MB/s), new %.2f ms (%.0f MB/s), new/old median %.3f, lowest %.3f\n",
           argv[arg + 2], mb, m_old * 1e3, mb / m_old, m_new * 1e3, mb / m_new, m_ratio, ratio[0]);
    return 0;
}
