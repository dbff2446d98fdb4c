// The seven messages of one build. Each build links exactly one catalogue.
#pragma once

namespace morvek {

struct message_catalogue {
    const char* msg_usage;  // a format: "%s" is the program's name
    const char* msg_open_input_failed;
    const char* msg_open_output_failed;
    const char* msg_progress;
    const char* msg_close_input_failed;
    const char* msg_close_output_failed;
    const char* msg_success;
};

extern const message_catalogue catalogue;

}  // namespace morvek
