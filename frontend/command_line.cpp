/*
 * Reads the program's arguments as an input and an output, with one option for the letter style
 * allowed before them.
 */
#include "frontend/command_line.h"

#include <cstring>

#include "morvek.h"

namespace morvek {
namespace {

struct option_word {
    const char* word;
    int style;
};

// Tested in this order; only an exact match counts.
constexpr option_word OPTION_WORDS[] = {
    {"-a", MORVEK_LOWER},      {"-A", MORVEK_UPPER},      {"-s", MORVEK_CAPITAL},
    {"-z", MORVEK_WIDE_LOWER}, {"-Z", MORVEK_WIDE_UPPER}, {"-S", MORVEK_WIDE_CAPITAL},
};

}  // namespace

bool read_command(int argc, char** argv, command* cmd) {
    int words = argc - 1;
    cmd->style = MORVEK_UPPER;
    // Two words are never tested as options: "-a x" gives input "-a" and output "x", in upper
    // case.
    if (words == 2) {
        cmd->input = argv[1];
        cmd->output = argv[2];
        return true;
    }
    if (words != 3) return false;
    for (const option_word& o : OPTION_WORDS) {
        if (std::strcmp(argv[1], o.word) == 0) {
            cmd->style = o.style;
            cmd->input = argv[2];
            cmd->output = argv[3];
            return true;
        }
    }
    // An unknown option ends here, with the style already set to upper case but input and output
    // untouched.
    return false;
}

}  // namespace morvek
