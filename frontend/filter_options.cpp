/*
 * Turns the words of the command line into a filter_options in one pass, then checks which choices
 * can stand together. Long and short options are looked up in the same table and go, with their
 * value, through one function that sets the field, so both spellings act alike. A later option
 * replaces an earlier one, and a setting that no word names keeps what the caller put there. The
 * first fault ends the reading, with its reason in the caller's buffer.
 */
#include "frontend/filter_options.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "morvek.h"

namespace morvek {
namespace {

struct named_style {
    const char* name;
    int style;
};

constexpr named_style STYLE_NAMES[] = {
    {"upper", MORVEK_UPPER},           {"lower", MORVEK_LOWER},           {"capital", MORVEK_CAPITAL},
    {"wide-upper", MORVEK_WIDE_UPPER}, {"wide-lower", MORVEK_WIDE_LOWER}, {"wide-capital", MORVEK_WIDE_CAPITAL},
};

struct named_encoding {
    const char* name;
    filter_encoding encoding;
};

// Several spellings lead to one encoding, and same_name ignores case, so SJIS and Shift_JIS are
// found as well.
constexpr named_encoding ENCODING_NAMES[] = {
    {"auto", FILTER_AUTO},       {"utf-8", FILTER_UTF8},     {"utf8", FILTER_UTF8},
    {"shift_jis", FILTER_SHIFT_JIS}, {"shift-jis", FILTER_SHIFT_JIS}, {"sjis", FILTER_SHIFT_JIS},
    {"cp932", FILTER_SHIFT_JIS},
};

// The options: a long name, the short letter (0: none), and whether a value
// follows.
struct option {
    const char* name;
    char letter;
    bool value;
};

// No two names begin with the same letter, so one letter is enough for a prefix: --t is --table. A
// new name that shares a first letter makes such short forms ambiguous.
constexpr option OPTIONS[] = {
    {"style", 's', true}, {"encoding", 'e', true}, {"output", 'o', true}, {"dos-text", 0, false},
    {"in-place", 0, false}, {"table", 0, false}, {"help", 'h', false}, {"version", 0, false},
};

using error_text = char (&)[FILTER_ERROR_CAPACITY];

// Whether two names are the same, ASCII letters in either case.
bool same_name(const char* a, const char* b) {
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 0x20 : c; };
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (lower(static_cast<unsigned char>(*a)) != lower(static_cast<unsigned char>(*b))) return false;
    // At least one name has ended here, so this holds only when both have: "utf" does not pass for
    // "utf-8".
    return *a == *b;
}

// Sets what option `o` says, with its value; false with `error` for a value
// it does not take.
bool apply(const option& o, const char* value, filter_options* f, error_text error) {
    // The value is null for an option that takes none; only the style, encoding and output
    // branches use it.
    if (std::strcmp(o.name, "style") == 0) {
        f->style = style_of_name(value);
        if (f->style >= 0) return true;
        // A reference to the array keeps its size, so sizeof is the full capacity and a long value
        // is cut to fit.
        std::snprintf(error, sizeof error,
                      "invalid style '%s' (choose from upper, lower, capital, wide-upper, wide-lower, wide-capital)",
                      value);
        return false;
    }
    if (std::strcmp(o.name, "encoding") == 0) {
        for (const named_encoding& e : ENCODING_NAMES)
            if (same_name(value, e.name)) {
                f->encoding = e.encoding;
                return true;
            }
        std::snprintf(error, sizeof error, "invalid encoding '%s' (choose from auto, utf-8, shift_jis)", value);
        return false;
    }
    if (std::strcmp(o.name, "output") == 0) f->output = value;
    if (std::strcmp(o.name, "dos-text") == 0) f->dos_text = true;
    if (std::strcmp(o.name, "in-place") == 0) f->in_place = true;
    if (std::strcmp(o.name, "table") == 0) f->table = true;
    if (std::strcmp(o.name, "help") == 0) f->help = true;
    if (std::strcmp(o.name, "version") == 0) f->version = true;
    return true;
}

// A long option by its name (the first `length` bytes of `name`), or a
// prefix of one name alone.
const option* long_option(const char* name, std::size_t length, error_text error) {
    const option* found = nullptr;
    int prefixes = 0;
    for (const option& o : OPTIONS) {
        if (std::strncmp(o.name, name, length) != 0) continue;
        // The first `length` bytes matched, so this index is within the name or at its end. A full
        // name wins at once, whatever else it is a prefix of.
        if (o.name[length] == '\0') return &o;
        found = &o;
        ++prefixes;
    }
    // An empty name, as in --=x, has length 0 and matches every entry, so it ends as ambiguous.
    if (prefixes == 1) return found;
    // The name may run on into "=value", so the messages print only this many bytes of it.
    const int shown = static_cast<int>(length);
    if (prefixes == 0)
        std::snprintf(error, sizeof error, "unrecognized option '--%.*s'", shown, name);
    else
        std::snprintf(error, sizeof error, "option '--%.*s' is ambiguous", shown, name);
    return nullptr;
}

}  // namespace

// Case counts here, unlike in the encoding names: "Upper" gives -1.
int style_of_name(const char* name) {
    for (const named_style& s : STYLE_NAMES)
        if (std::strcmp(name, s.name) == 0) return s.style;
    return -1;
}

bool read_filter_options(int argc, char** argv, filter_options* f, error_text error) {
    bool options_end = false;
    // The names reuse argv's own slots. At word i at most i - 1 names are stored, so no unread
    // word is overwritten: in "-s lower a", a moves from argv[3] to argv[1]. Option values point
    // to the words' text, not to the slots, and stay good.
    f->files = argv + 1;
    f->file_count = 0;
    for (int i = 1; i < argc; ++i) {
        char* word = argv[i];
        if (options_end || word[0] != '-' || word[1] == '\0') {
            // A name, or "-": moved to the front, over words already read.
            f->files[f->file_count++] = word;
            continue;
        }
        if (word[1] == '-') {
            if (word[2] == '\0') {
                options_end = true;
                continue;
            }
            const char* name = word + 2;
            // The first '=' splits the word, so --output=a=b gives the value "a=b".
            const char* equals = std::strchr(name, '=');
            const std::size_t length = equals != nullptr ? static_cast<std::size_t>(equals - name) : std::strlen(name);
            const char* value = equals != nullptr ? equals + 1 : nullptr;
            const option* o = long_option(name, length, error);
            if (o == nullptr) return false;
            if (!o->value && value != nullptr) {
                std::snprintf(error, sizeof error, "option '--%s' doesn't allow an argument", o->name);
                return false;
            }
            if (o->value && value == nullptr) {
                if (i + 1 == argc) {
                    std::snprintf(error, sizeof error, "option '--%s' requires an argument", o->name);
                    return false;
                }
                // The next word is the value whatever it begins with: "--output --table" names a
                // file "--table".
                value = argv[++i];
            }
            if (!apply(*o, value, f, error)) return false;
            // As getopt_long's callers do: --help and --version act at once.
            if (f->help || f->version) return true;
            continue;
        }
        // Short options, grouped; one that takes a value takes the rest of
        // the word, or the next word.
        for (const char* c = word + 1; *c != '\0'; ++c) {
            const option* o = nullptr;
            // The loop stops at the word's end, so *c is never 0 and the entries without a letter
            // cannot match.
            for (const option& each : OPTIONS)
                if (each.letter == *c) o = &each;
            if (o == nullptr) {
                std::snprintf(error, sizeof error, "invalid option -- '%c'", *c);
                return false;
            }
            const char* value = nullptr;
            if (o->value) {
                if (c[1] != '\0') {
                    value = c + 1;
                } else if (i + 1 < argc) {
                    value = argv[++i];
                } else {
                    std::snprintf(error, sizeof error, "option requires an argument -- '%c'", *c);
                    return false;
                }
            }
            if (!apply(*o, value, f, error)) return false;
            // The rest of the group and the checks below are skipped: -hs asks for help, though -s
            // has no value.
            if (f->help || f->version) return true;
            // The value used up the word; going on would read the "lower" of -slower as more
            // options.
            if (o->value) break;
        }
    }
    // These checks wait for the last word, since options and names may come in any order.
    if (f->in_place && f->output != nullptr) {
        std::snprintf(error, sizeof error, "--in-place and -o cannot go together");
        return false;
    }
    if (f->in_place) {
        if (f->file_count == 0) {
            std::snprintf(error, sizeof error, "--in-place needs the names of files");
            return false;
        }
        // A "-" is refused even when it came after "--", as it still means standard input.
        for (int k = 0; k < f->file_count; ++k)
            if (std::strcmp(f->files[k], "-") == 0) {
                std::snprintf(error, sizeof error, "--in-place cannot convert standard input");
                return false;
            }
    }
    if (f->table && (f->file_count != 0 || f->in_place)) {
        std::snprintf(error, sizeof error, "--table reads no file");
        return false;
    }
    return true;
}

}  // namespace morvek
