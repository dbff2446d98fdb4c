#include "frontend/catalogue.h"
#include "frontend/command_line.h"
#include "frontend/convert_stream.h"
#include "morvek.h"
#include "platform/file_stream.h"
#include "platform/host.h"

namespace morvek {
namespace {

// The console is DOS text too: each LF of a message goes out as CR LF.
void write_text(file_stream* s, const char* text) {
    for (const char* p = text; *p != '\0'; ++p) {
        static const unsigned char crlf[] = {0x0D, 0x0A};
        if (*p == '\n')
            write_bytes(s, crlf, 2);
        else
            write_bytes(s, reinterpret_cast<const unsigned char*>(p), 1);
    }
}

// `format` with each "%s" replaced by `arg` ("%%" is a percent sign).
void write_formatted(file_stream* s, const char* format, const char* arg) {
    for (const char* p = format; *p != '\0'; ++p) {
        if (p[0] == '%' && (p[1] == 's' || p[1] == '%')) {
            write_text(s, p[1] == 's' ? arg : "%");
            ++p;
        } else {
            const char one[2] = {*p, '\0'};
            write_text(s, one);
        }
    }
}

// Messages appear at once, before a long conversion starts.
void say(const char* text) {
    write_text(standard_output(), text);
    flush_output(standard_output());
}

// The process end writes out and closes every stream still open.
[[noreturn]] void finish(int status) {
    close_all_streams();
    end_process(status);
}

[[noreturn]] void myexit(const char* text) {
    write_text(standard_output(), text);
    say("\n");
    finish(1);
}

}  // namespace
}  // namespace morvek

int main(int argc, char** argv) {
    using namespace morvek;
    start_process(&argc, &argv);
    command cmd;
    if (!read_command(argc, argv, &cmd)) {
        write_formatted(standard_error(), catalogue.msg_usage, program_name(argc > 0 ? argv[0] : PROGRAM_NAME));
        finish(1);
    }
    file_stream* in = open_read(cmd.input);
    if (in == nullptr) myexit(catalogue.msg_open_input_failed);
    file_stream* out = open_write(cmd.output, in);
    if (out == nullptr) myexit(catalogue.msg_open_output_failed);
    // The one allocation: without it nothing can be written to the output.
    morvek_stream* s = morvek_stream_new(cmd.style, MORVEK_SHIFT_JIS, MORVEK_DOS_TEXT);
    if (s == nullptr) myexit(catalogue.msg_open_output_failed);
    say(catalogue.msg_progress);
    convert_stream(s, in, out);
    morvek_stream_free(s);
    if (!close_stream(in)) myexit(catalogue.msg_close_input_failed);
    if (!close_stream(out)) myexit(catalogue.msg_close_output_failed);
    say(catalogue.msg_success);
    finish(0);
}
