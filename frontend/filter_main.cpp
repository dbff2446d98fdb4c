// morvek-filter: the kana of UTF-8 or Shift-JIS text files as romaji, as a
// Unix filter: the files in turn, or standard input, to standard output or
// one file, or each file in its own place; errors on standard error in the
// system's words, and nothing printed on success.
#include <cstdlib>
#include <cstring>

#include "frontend/convert_stream.h"
#include "frontend/filter_options.h"
#include "frontend/filter_table.h"
#include "morvek.h"
#include "platform/file_stream.h"
#include "platform/host.h"

namespace morvek {
namespace {

constexpr const char* NAME = "morvek-filter";
constexpr int FAILED = 1, USAGE = 2;

constexpr const char* USAGE_LINE =
    "Usage: morvek-filter [-s STYLE] [-e ENCODING] [--dos-text] [-o OUTPUT | --in-place] [FILE...]\n";

constexpr const char* HELP =
    "Write the kana of each FILE as romaji, and copy every other byte exactly;\n"
    "with no FILE, or where FILE is -, read standard input.\n"
    "\n"
    "  -s, --style=STYLE        upper (the default), lower, capital, wide-upper,\n"
    "                           wide-lower or wide-capital (きゃく as KYAKU, kyaku,\n"
    "                           Kyaku, or in full-width letters)\n"
    "  -e, --encoding=ENCODING  utf-8, shift_jis (also cp932, sjis) or auto (the\n"
    "                           default): UTF-8 where a file begins with its byte-order\n"
    "                           mark or its first 64 KiB are valid UTF-8, Shift-JIS\n"
    "                           otherwise; each file is read in its own\n"
    "      --dos-text           read and write DOS text: a CR is dropped, a Ctrl-Z ends\n"
    "                           the input, LF is written as CR LF\n"
    "  -o, --output=OUTPUT      write to OUTPUT rather than standard output\n"
    "      --in-place           write each FILE's result over it, once it is whole\n"
    "      --table              print the romaji of every kana, alone, before each\n"
    "                           small kana, after a small tsu and before the\n"
    "                           long-vowel mark, in the style and encoding chosen\n"
    "  -h, --help               print this help and exit\n"
    "      --version            print the version and exit\n"
    "\n"
    "The exit status is 0 when every file converted, 1 after any error, and 2\n"
    "for a command line that is no use of the program. See morvek-filter(1).\n";

void write_text(file_stream* s, const char* text) {
    write_bytes(s, reinterpret_cast<const unsigned char*>(text), std::strlen(text));
}

// One line on standard error, as "morvek-filter: what: reason".
void say_error(const char* what, const char* reason) {
    file_stream* e = standard_error();
    const char* line[] = {NAME, ": ", what, ": ", reason, "\n"};
    for (const char* piece : line) write_text(e, piece);
    flush_output(e);
}

const char* reason_of(int error) { return host_error_text(error); }

// What closes a standard stream that the shell left closed says.
constexpr const char* CLOSED_STREAM = "Bad file descriptor";

const char* shown_name(const char* name) { return name == nullptr ? "standard output" : name; }

bool is_stdin(const char* name) { return std::strcmp(name, "-") == 0; }

// UTF-8 as the standard has it (no overlong forms, no surrogates, no code
// point past U+10FFFF); a sequence cut at the end counts as valid.
bool valid_utf8(const unsigned char* p, std::size_t n) {
    for (std::size_t i = 0; i < n;) {
        const unsigned b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        int length;
        unsigned low = 0x80, high = 0xBF;  // the second byte's range
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            if (b == 0xE0) low = 0xA0;
            if (b == 0xED) high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            if (b == 0xF0) low = 0x90;
            if (b == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        for (int k = 1; k < length; ++k) {
            if (i + k >= n) return true;
            const unsigned c = p[i + k];
            if (k == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xBF)) return false;
        }
        i += static_cast<std::size_t>(length);
    }
    return true;
}

// A file's encoding, from its first bytes, which are read into its block
// first: UTF-8 where it begins with the byte-order mark or its first 64 KiB
// are valid UTF-8.
constexpr std::size_t LOOK_AT = 64 * 1024;

int encoding_of(file_stream* in, filter_encoding asked) {
    if (asked == FILTER_UTF8) return MORVEK_UTF8;
    if (asked == FILTER_SHIFT_JIS) return MORVEK_SHIFT_JIS;
    while (static_cast<std::size_t>(in->end - in->pos) < LOOK_AT && read_more(in)) {
    }
    const std::size_t n = static_cast<std::size_t>(in->end - in->pos);
    const std::size_t seen = n < LOOK_AT ? n : LOOK_AT;
    if (n >= 3 && std::memcmp(in->pos, "\xEF\xBB\xBF", 3) == 0) return MORVEK_UTF8;
    return valid_utf8(in->pos, seen) ? MORVEK_UTF8 : MORVEK_SHIFT_JIS;
}

// One input converted into `out`; false, with the error said, where reading
// it failed.
bool convert_file(file_stream* in, const char* name, file_stream* out, const filter_options& o) {
    const int encoding = encoding_of(in, o.encoding);
    morvek_stream* s = morvek_stream_new(o.style, encoding, o.dos_text ? MORVEK_DOS_TEXT : 0);
    if (s == nullptr) {
        say_error(name, "out of memory");
        return false;
    }
    if (!in->failed) convert_stream(s, in, out);
    morvek_stream_free(s);
    if (in->failed) {
        say_error(name, reason_of(in->error));
        return false;
    }
    return true;
}

// The input named `name` ("-" for standard input), opened; null with the
// error said.
file_stream* open_input(const char* name) {
    if (is_stdin(name)) {
        if (host_standard_missing(0)) {
            say_error("standard input", CLOSED_STREAM);
            return nullptr;
        }
        return standard_input();
    }
    file_stream* in = open_read(name);
    if (in == nullptr) say_error(name, reason_of(host_last_error()));
    return in;
}

void close_input(file_stream* in) {
    if (in != standard_input()) close_stream(in);
}

// Whether any input is the output file (whatever the names), which would be
// emptied before it is read: said, and refused before anything is written.
bool output_is_an_input(char** files, int count, host_file output) {
    const host_identity out = host_identity_of(output);
    if (!out.valid) return false;
    for (int i = 0; i < count; ++i) {
        const char* name = files[i];
        host_identity in{};
        if (is_stdin(name)) {
            in = host_identity_of(host_standard_input());
        } else {
            const host_file f = host_open_read(name);
            if (f == NO_FILE) continue;  // said when it is read
            in = host_identity_of(f);
            host_close(f);
        }
        if (host_same_file(in, out)) {
            say_error(is_stdin(name) ? "standard input" : name, "input file is output file");
            return true;
        }
    }
    return false;
}

// Each file converted into a new one beside it, which takes its name only
// once whole and closed; after a failure the file stays as it was.
int convert_in_place(const filter_options& o) {
    int status = 0;
    for (int i = 0; i < o.file_count; ++i) {
        const char* name = o.files[i];
        file_stream* in = open_input(name);
        if (in == nullptr) {
            status = FAILED;
            continue;
        }
        // The new file's name: at most 64 bytes longer.
        const std::size_t capacity = std::strlen(name) + 64;
        char* made = static_cast<char*>(std::malloc(capacity));
        const host_file f = made == nullptr ? NO_FILE : host_create_beside(name, made, capacity);
        if (f == NO_FILE) {
            say_error(name, made == nullptr ? "out of memory" : reason_of(host_last_error()));
            std::free(made);
            close_input(in);
            status = FAILED;
            continue;
        }
        bool ok = host_copy_permissions(f, name);
        if (!ok) say_error(made, reason_of(host_last_error()));
        file_stream* out = open_stream(f, STREAM_WRITE);
        ok = ok && convert_file(in, name, out, o);
        close_input(in);
        if (!close_stream(out) && ok) {
            say_error(made, reason_of(out->error));
            ok = false;
        }
        if (ok && !host_rename(made, name)) {
            say_error(name, reason_of(host_last_error()));
            ok = false;
        }
        if (!ok) {
            host_remove(made);
            status = FAILED;
        }
        std::free(made);
    }
    return status;
}

int run(const filter_options& o) {
    // No names: standard input.
    static char standard_input_name[] = "-";
    static char* only_standard_input[] = {standard_input_name};
    char** files = o.file_count == 0 && !o.table ? only_standard_input : o.files;
    const int file_count = o.file_count == 0 && !o.table ? 1 : o.file_count;
    // The output: a file, opened without emptying until the inputs are
    // known to be other files, or standard output.
    file_stream* out = nullptr;
    if (o.output != nullptr) {
        const host_file f = host_open_output(o.output);
        if (f == NO_FILE) {
            say_error(o.output, reason_of(host_last_error()));
            return FAILED;
        }
        if (output_is_an_input(files, file_count, f)) {
            host_close(f);
            return FAILED;
        }
        if (!host_empty(f)) {
            say_error(o.output, reason_of(host_last_error()));
            host_close(f);
            return FAILED;
        }
        out = open_stream(f, STREAM_WRITE);
    } else {
        if (host_standard_missing(1)) {
            say_error("standard output", CLOSED_STREAM);
            return FAILED;
        }
        if (output_is_an_input(files, file_count, host_standard_output())) return FAILED;
        out = standard_output();
    }
    int status = 0;
    if (o.table) {
        write_table(out, o.style, o.encoding == FILTER_SHIFT_JIS ? MORVEK_SHIFT_JIS : MORVEK_UTF8, o.dos_text);
    } else {
        for (int i = 0; i < file_count; ++i) {
            const char* name = files[i];
            file_stream* in = open_input(name);
            if (in == nullptr) {
                status = FAILED;
                continue;
            }
            if (!convert_file(in, is_stdin(name) ? "standard input" : name, out, o)) status = FAILED;
            close_input(in);
            // A write error ends it: there is no output left to write to.
            if (out->failed) break;
        }
    }
    if (!close_stream(out)) {
        say_error(shown_name(o.output), reason_of(out->error));
        return FAILED;
    }
    return status;
}

}  // namespace
}  // namespace morvek

int main(int argc, char** argv) {
    using namespace morvek;
    start_process(&argc, &argv);
    filter_options o;
    char error[FILTER_ERROR_CAPACITY];
    int status = 0;
    if (!read_filter_options(argc, argv, &o, error)) {
        const char* lines[] = {NAME, ": ", error, "\n", USAGE_LINE, "Try 'morvek-filter --help' for more information.\n"};
        for (const char* piece : lines) write_text(standard_error(), piece);
        status = USAGE;
    } else if (o.help || o.version) {
        if (host_standard_missing(1)) {
            say_error("standard output", CLOSED_STREAM);
            status = FAILED;
        } else {
            if (o.help) {
                write_text(standard_output(), USAGE_LINE);
                write_text(standard_output(), HELP);
            } else {
                const char* line[] = {NAME, " (morvek) ", morvek_version(), "\n"};
                for (const char* piece : line) write_text(standard_output(), piece);
            }
            if (!close_stream(standard_output())) {
                say_error("standard output", reason_of(standard_output()->error));
                status = FAILED;
            }
        }
    } else {
        status = o.in_place ? convert_in_place(o) : run(o);
    }
    close_all_streams();
    end_process(status);
}
