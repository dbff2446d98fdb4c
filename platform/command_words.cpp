#include "platform/command_words.h"

#include <algorithm>

namespace morvek {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0'; }
bool is_wild(char c) { return c == '*' || c == '?' || c == '['; }

// The code point at s[*i], moving *i past it. A byte that starts no valid
// UTF-8 sequence stands for itself.
char32_t next_char(std::string_view s, std::size_t* i) {
    const auto b = static_cast<unsigned char>(s[*i]);
    const int extra = b >= 0xF0 && b < 0xF8 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : 0;
    if (extra == 0 || *i + extra >= s.size()) {
        ++*i;
        return b;
    }
    char32_t c = b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        const auto t = static_cast<unsigned char>(s[*i + k]);
        if ((t & 0xC0) != 0x80) {
            ++*i;
            return b;
        }
        c = (c << 6) | (t & 0x3F);
    }
    *i += static_cast<std::size_t>(extra) + 1;
    return c;
}

// The form in which letters compare without regard to case.
char32_t fold(char32_t c) { return name_upper(c); }

// The index of the ] that closes the set whose [ stands at s[i], or npos
// where none does: a ] first in the set (after a ! or ^) is one of it.
std::size_t set_end(std::string_view s, std::size_t i) {
    std::size_t j = i + 1;
    if (j < s.size() && (s[j] == '!' || s[j] == '^')) ++j;
    if (j < s.size() && s[j] == ']') ++j;
    return s.find(']', j);
}

// The pattern of a word's text from `from` on, `quoted` telling which of its
// bytes were in quotes: a quoted *, ? or [ outside a set becomes a set of
// its own; within a set every character is one of it as it stands.
std::string pattern_of(std::string_view text, const std::vector<bool>& quoted, std::size_t from) {
    std::string out;
    for (std::size_t i = from; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '[' && !quoted[i]) {
            const std::size_t end = set_end(text, i);
            if (end != std::string_view::npos) {
                out.append(text.substr(i, end - i + 1));
                i = end;
                continue;
            }
        }
        if (quoted[i] && is_wild(c)) {
            out += '[';
            out += c;
            out += ']';
        } else {
            out += c;
        }
    }
    return out;
}

// Whether text[0, end) holds a wildcard: an unquoted * or ?, or a set.
bool has_wildcard(std::string_view text, const std::vector<bool>& quoted, std::size_t end) {
    for (std::size_t i = 0; i < end; ++i) {
        if (quoted[i]) continue;
        if (text[i] == '*' || text[i] == '?') return true;
        if (text[i] == '[' && set_end(text.substr(0, end), i) != std::string_view::npos) return true;
    }
    return false;
}

// The set that starts after the [ at pattern[*p]; on a match of `c`, *p moves
// past its ]. False with *p unchanged when c is not in it or the set is not
// closed (`closed` tells which).
bool in_set(std::string_view pattern, std::size_t* p, char32_t c, bool* closed) {
    std::size_t i = *p + 1;
    const bool negated = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
    if (negated) ++i;
    bool found = false;
    bool first = true;
    while (i < pattern.size() && (first || pattern[i] != ']')) {
        first = false;
        const char32_t lo = fold(next_char(pattern, &i));
        char32_t hi = lo;
        if (i + 1 < pattern.size() && pattern[i] == '-' && pattern[i + 1] != ']') {
            ++i;
            hi = fold(next_char(pattern, &i));
        }
        if (lo <= c && c <= hi) found = true;
    }
    *closed = i < pattern.size();
    if (!*closed || found == negated) return false;
    *p = i + 1;
    return true;
}

}  // namespace

std::vector<command_word> split_words(std::string_view line) {
    std::vector<command_word> words;
    std::size_t i = 0;
    for (;;) {
        while (i < line.size() && is_blank(line[i])) ++i;
        if (i == line.size()) return words;
        command_word w{};
        std::vector<bool> quoted;
        const std::size_t start = i;
        char quote = 0;
        for (; i < line.size(); ++i) {
            const char c = line[i];
            if (quote != 0 && (c == '\r' || c == '\n')) break;
            if (quote == 0 && is_blank(c)) break;
            if (quote == 0 && (c == '"' || c == '\'')) {
                quote = c;
                continue;
            }
            if (quote != 0 && c == quote) {
                quote = 0;
                continue;
            }
            if (quote == 0 && c == '@' && i == start) w.response = true;
            if (quote == 0 && is_wild(c)) w.wildcard = true;
            w.text += c;
            quoted.push_back(quote != 0);
        }
        const std::size_t folder = folder_length(w.text);
        w.folder = w.text.substr(0, folder);
        w.pattern = pattern_of(w.text, quoted, folder);
        w.folder_wildcard = has_wildcard(w.text, quoted, folder);
        words.push_back(std::move(w));
    }
}

bool matches_pattern(std::string_view pattern, std::string_view name) {
    // Where the last * stood, and the name position it covers up to, so that
    // a failed match lets that * take one more character.
    std::size_t p = 0, n = 0;
    std::size_t star = std::string_view::npos, star_n = 0;
    while (n < name.size()) {
        std::size_t next_n = n;
        const char32_t c = fold(next_char(name, &next_n));
        if (p < pattern.size() && pattern[p] == '*') {
            star = ++p;
            star_n = n;
            continue;
        }
        if (p < pattern.size()) {
            bool closed = true;
            std::size_t q = p;
            if (pattern[p] == '?') {
                p = q + 1;
                n = next_n;
                continue;
            }
            if (pattern[p] == '[' && in_set(pattern, &q, c, &closed)) {
                p = q;
                n = next_n;
                continue;
            }
            // An unclosed [ is a literal character.
            if (pattern[p] != '[' || !closed) {
                const char32_t pc = fold(next_char(pattern, &q));
                if (pc == c) {
                    p = q;
                    n = next_n;
                    continue;
                }
            }
        }
        if (star == std::string_view::npos) return false;
        p = star;
        next_char(name, &star_n);
        n = star_n;
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool name_before(std::string_view a, std::string_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        const char32_t x = fold(next_char(a, &i));
        const char32_t y = fold(next_char(b, &j));
        if (x != y) return x < y;
    }
    if (i < a.size() || j < b.size()) return j < b.size();
    return a < b;
}

std::vector<std::string> matching_names(std::string_view pattern, const std::vector<std::string>& names) {
    std::vector<std::string> found;
    for (const std::string& name : names)
        if (name != "." && name != ".." && matches_pattern(pattern, name)) found.push_back(name);
    std::sort(found.begin(), found.end(), name_before);
    return found;
}

std::size_t folder_length(std::string_view path) {
    const std::size_t slash = path.find_last_of("\\/");
    if (slash != std::string_view::npos) return slash + 1;
    return path.size() >= 2 && path[1] == ':' ? 2 : 0;
}

std::string program_name_of(std::string_view line, std::size_t* rest) {
    std::string name;
    bool quoted = false;
    std::size_t i = 0;
    for (; i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t')); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else
            name += line[i];
    }
    *rest = i;
    return name;
}

}  // namespace morvek
