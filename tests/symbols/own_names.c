/* A C program with names of its own that a library's internals might have
 * too: it links against libmorvek.a and runs. */
#include <stdio.h>
#include <morvek.h>

const char *IMPLEMENTATIONS[] = {"mine"};
int IMPLEMENTATION_COUNT = 1;
int RUN_STARTS, ROWS_AFTER;
int transform(int x) { return x + 1; }
int start_transform(void) { return 0; }

int main(void)
{
    char out[64];
    ptrdiff_t n = morvek_convert("\xe3\x81\x8b", 3, out, sizeof out, MORVEK_UPPER, MORVEK_UTF8, 0);
    if (n != 2 || out[0] != 'K' || out[1] != 'A' || transform(1) != 2 || start_transform() != 0)
        return 1;
    printf("%s %.*s\n", IMPLEMENTATIONS[IMPLEMENTATION_COUNT - 1], (int)n, out);
    return RUN_STARTS + ROWS_AFTER;
}
