// morvek-filter's command line, read as getopt_long reads one: options and
// file names in any order, short options grouped (-slower is -s lower),
// long options by any prefix that names one alone (--sty=lower), "--"
// before names that begin with a dash, "-" for standard input.
#pragma once

namespace morvek {

enum filter_encoding { FILTER_AUTO, FILTER_UTF8, FILTER_SHIFT_JIS };

struct filter_options {
    int style = 0;  // a morvek_style
    filter_encoding encoding = FILTER_AUTO;
    bool dos_text = false;
    const char* output = nullptr;  // -o; null for standard output
    bool in_place = false;
    bool table = false;
    bool help = false;
    bool version = false;
    // The file names, in order: gathered at the front of argv, as
    // getopt_long permutes it.
    char** files = nullptr;
    int file_count = 0;
};

// Room for the reason a command line is wrong.
inline constexpr int FILTER_ERROR_CAPACITY = 512;

// False for a command line that is no use of the program, with the reason
// in `error`, for the usage line.
bool read_filter_options(int argc, char** argv, filter_options* o, char (&error)[FILTER_ERROR_CAPACITY]);

// The style's number for a name (upper, lower, capital, wide-upper,
// wide-lower, wide-capital), or -1.
int style_of_name(const char* name);

}  // namespace morvek
