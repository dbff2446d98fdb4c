// The command: an optional option word, then the input and output names,
// read from the command words.
#pragma once

namespace morvek {

struct command {
    int style;  // a morvek_style
    const char* input;
    const char* output;
};

// False when the words fit neither form ("input output" or "option input
// output" with one of the six option words).
bool read_command(int argc, char** argv, command* cmd);

}  // namespace morvek
