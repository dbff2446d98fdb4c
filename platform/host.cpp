/*
 * Ignores SIGPIPE at the start and writes out buffered output before the exit.
 */
#include "platform/host.h"

#include <csignal>
#include <cstdlib>

#include "platform/text_stream.h"

void start_process() {
    std::signal(SIGPIPE, SIG_IGN);
    standard_output();
    standard_error();
}

void end_process(int status) {
    close_all_streams();
    std::exit(status);
}
