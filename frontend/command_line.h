// The command words: an optional option word, then the input and output names.
#pragma once

namespace morvek {

struct command_words {
    int style;  // a morvek_style
    const char* input;
    const char* output;
};

// False when the words fit neither form ("input output" or "option input
// output" with one of the six option words).
bool read_command_words(int argc, char** argv, command_words* cmd);

}  // namespace morvek
