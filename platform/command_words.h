// The command words as a start-up makes them from one command line, where
// no shell has done it (Windows hands a program its line unsplit). Plain
// functions of UTF-8 strings and of lists of names, so that every host can
// test them; host_windows.cpp reads the response files and lists the folders.
//
// - Words are split at blanks: space and tab, and CR and LF, which only a
//   response file holds.
// - A stretch in double or single quotes belongs to the word it stands in
//   and may hold blanks and the other quote; the quotes are removed. A quote
//   may open anywhere in a word (ab"c d"e is the word abc de), "" alone is
//   an empty word, and a quote left open closes at the end of its line.
//   There is no escape character: a backslash is a backslash.
// - A word whose first character is an unquoted "@" names a response file.
// - A word that holds an unquoted *, ? or [ is a pattern: * matches any run
//   of characters, ? one character, [abc] one of a set, [a-c] one of a range
//   and [!a-c] one outside it; a [ without its ] stands for itself. Only the
//   part after the last \ or / (or after a drive's colon) is matched, among
//   the names in that folder; a pattern in the folder part matches nothing.
// - Letters match without regard to case (ASCII, Latin-1, Greek, Cyrillic
//   and the full-width Latin letters), as Windows names do, and the matching
//   names are sorted the same way, ties in code point order.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct command_word {
    std::string text;     // as typed, quotes removed
    std::string pattern;  // the same with quoted *, ? and [ as the sets [*], [?], [[]
    bool response;        // begins with an unquoted "@"
    bool wildcard;        // holds an unquoted *, ? or [
};

std::vector<command_word> split_words(std::string_view line);

// Whether `name` matches `pattern` (one part of a path, no folder).
bool matches_pattern(std::string_view pattern, std::string_view name);

// True when a sorts before b: letters without regard to case, ties in code
// point order.
bool name_before(std::string_view a, std::string_view b);

// The names that match `pattern`, sorted; "." and ".." never match.
std::vector<std::string> matching_names(std::string_view pattern, const std::vector<std::string>& names);

// The length of the folder part of a path: up to its last \ or /, or its
// drive ("C:"); 0 when it has none.
std::size_t folder_length(std::string_view path);
