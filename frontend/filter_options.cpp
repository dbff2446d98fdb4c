#include "frontend/filter_options.h"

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

constexpr option OPTIONS[] = {
    {"style", 's', true}, {"encoding", 'e', true}, {"output", 'o', true}, {"dos-text", 0, false},
    {"in-place", 0, false}, {"table", 0, false}, {"help", 'h', false}, {"version", 0, false},
};

// Sets what option `o` says, with its value; false with *error for a value
// it does not take.
bool apply(const option& o, const char* value, filter_options* f, std::string* error) {
    if (std::strcmp(o.name, "style") == 0) {
        f->style = style_of_name(value);
        if (f->style >= 0) return true;
        *error = std::string("invalid style '") + value +
                 "' (choose from upper, lower, capital, wide-upper, wide-lower, wide-capital)";
        return false;
    }
    if (std::strcmp(o.name, "encoding") == 0) {
        std::string lowered(value);
        for (char& c : lowered)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
        for (const named_encoding& e : ENCODING_NAMES)
            if (lowered == e.name) {
                f->encoding = e.encoding;
                return true;
            }
        *error = std::string("invalid encoding '") + value + "' (choose from auto, utf-8, shift_jis)";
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

// A long option by its name, or a prefix of one name alone.
const option* long_option(const std::string& name, std::string* error) {
    const option* found = nullptr;
    int prefixes = 0;
    for (const option& o : OPTIONS) {
        if (name == o.name) return &o;
        if (std::strncmp(o.name, name.c_str(), name.size()) == 0) {
            found = &o;
            ++prefixes;
        }
    }
    if (prefixes == 1) return found;
    *error = (prefixes == 0 ? "unrecognized option '--" : "option '--") + name + (prefixes == 0 ? "'" : "' is ambiguous");
    return nullptr;
}

}  // namespace

int style_of_name(const std::string& name) {
    for (const named_style& s : STYLE_NAMES)
        if (name == s.name) return s.style;
    return -1;
}

bool read_filter_options(int argc, char** argv, filter_options* f, std::string* error) {
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        if (options_end || word[0] != '-' || word[1] == '\0') {
            f->files.push_back(word);  // a name, or "-"
            continue;
        }
        if (word[1] == '-') {
            if (word[2] == '\0') {
                options_end = true;
                continue;
            }
            std::string name(word + 2);
            const char* value = nullptr;
            const std::size_t equals = name.find('=');
            if (equals != std::string::npos) {
                value = word + 2 + equals + 1;
                name.resize(equals);
            }
            const option* o = long_option(name, error);
            if (o == nullptr) return false;
            if (!o->value && value != nullptr) {
                *error = std::string("option '--") + o->name + "' doesn't allow an argument";
                return false;
            }
            if (o->value && value == nullptr) {
                if (i + 1 == argc) {
                    *error = std::string("option '--") + o->name + "' requires an argument";
                    return false;
                }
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
            for (const option& each : OPTIONS)
                if (each.letter == *c) o = &each;
            if (o == nullptr) {
                *error = std::string("invalid option -- '") + *c + "'";
                return false;
            }
            const char* value = nullptr;
            if (o->value) {
                if (c[1] != '\0') {
                    value = c + 1;
                } else if (i + 1 < argc) {
                    value = argv[++i];
                } else {
                    *error = std::string("option requires an argument -- '") + *c + "'";
                    return false;
                }
            }
            if (!apply(*o, value, f, error)) return false;
            if (f->help || f->version) return true;
            if (o->value) break;
        }
    }
    if (f->in_place && f->output != nullptr) {
        *error = "--in-place and -o cannot go together";
        return false;
    }
    if (f->in_place) {
        if (f->files.empty()) {
            *error = "--in-place needs the names of files";
            return false;
        }
        for (const char* name : f->files)
            if (std::strcmp(name, "-") == 0) {
                *error = "--in-place cannot convert standard input";
                return false;
            }
    }
    if (f->table && (!f->files.empty() || f->in_place)) {
        *error = "--table reads no file";
        return false;
    }
    return true;
}

}  // namespace morvek
