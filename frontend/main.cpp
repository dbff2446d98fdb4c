#include "converter/converter.h"
#include "frontend/catalogue.h"
#include "frontend/command_line.h"
#include "platform/host.h"
#include "platform/text_stream.h"

namespace {

// Messages appear at once, before a long conversion starts.
void say(const char* text) {
    write_text(standard_output(), text);
    flush_output(standard_output());
}

[[noreturn]] void myexit(const char* text) {
    write_text(standard_output(), text);
    say("\n");
    end_process(1);
}

}  // namespace

int main(int argc, char** argv) {
    start_process(&argc, &argv);
    command_words cmd;
    if (!read_command_words(argc, argv, &cmd)) {
        write_formatted(standard_error(), catalogue.msg_usage, program_name(argc > 0 ? argv[0] : PROGRAM_NAME));
        end_process(1);
    }
    text_stream* in = open_read_text(cmd.input);
    if (in == nullptr) myexit(catalogue.msg_open_input_failed);
    text_stream* out = open_write_text(cmd.output, in);
    if (out == nullptr) myexit(catalogue.msg_open_output_failed);
    say(catalogue.msg_progress);
    convert_stream(in, out, cmd.style);
    if (!close_text(in)) myexit(catalogue.msg_close_input_failed);
    if (!close_text(out)) myexit(catalogue.msg_close_output_failed);
    say(catalogue.msg_success);
    end_process(0);
}
