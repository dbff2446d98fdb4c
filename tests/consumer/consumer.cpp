// Reads Shift-JIS DOS text on standard input and writes it converted, in
// the style the first argument names (0 to 5), with one call.
#include <morvek.h>

#include <cstdio>
#include <iostream>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::string in((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    const int style = argc > 1 ? std::atoi(argv[1]) : MORVEK_UPPER;
    std::vector<char> out(morvek_bound(in.size(), MORVEK_SHIFT_JIS, MORVEK_DOS_TEXT));
    const std::ptrdiff_t n = morvek_convert(in.data(), in.size(), out.data(), out.size(), style, MORVEK_SHIFT_JIS,
                                            MORVEK_DOS_TEXT);
    if (n < 0) return 1;
    return std::fwrite(out.data(), 1, static_cast<std::size_t>(n), stdout) == static_cast<std::size_t>(n) ? 0 : 1;
}
