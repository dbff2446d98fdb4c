// The command words as a start-up makes them from one command line, where
// no shell has done it (Windows hands a program its line unsplit). Plain
// functions of UTF-8 strings and of lists of names, so that every host can
// test them; host_windows.cpp reads the response files and lists the folders.
//
// - Words are split at blanks: space and tab, and CR, LF and NUL, which only
//   a response file holds.
// - A stretch in double or single quotes belongs to the word it stands in
//   and may hold blanks and the other quote; the quotes are removed. A quote
//   may open anywhere in a word (ab"c d"e is the word abc de), "" alone is
//   an empty word, and a quote left open closes at the end of its line.
//   There is no escape character: a backslash is a backslash.
// - A word whose first character is an unquoted "@" names a response file.
// - A word that holds an unquoted *, ? or [ is a pattern: * matches any run
//   of characters, ? one character, [abc] one of a set, [a-c] one of a range,
//   and [!a-c] or [^a-c] one outside it; a [ without its ] stands for itself,
//   and so do quoted *, ? and [ (also within a set). Only the part after the
//   last \ or / (or after a drive's colon) is matched, among the names in
//   that folder; a wildcard in the folder part matches nothing, and quoted
//   characters there are plain.
// - Letters match without regard to case as Windows names do: by the
//   upper-case form that name_upper gives. The matching names are sorted as
//   Windows lists them, by that upper-case form in code point order, ties by
//   the name itself.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace morvek {

struct command_word {
    std::string text;     // as typed, quotes removed
    std::string folder;   // its folder part, quotes removed (see folder_length)
    std::string pattern;  // the rest as a pattern: quoted *, ? and [ outside a set as [*], [?], [[]
    bool response;        // begins with an unquoted "@"
    bool wildcard;        // holds an unquoted *, ? or [
    bool folder_wildcard; // its folder part holds an unquoted * or ?, or a set
};

std::vector<command_word> split_words(std::string_view line);

// Whether `name` matches `pattern` (one part of a path, no folder).
bool matches_pattern(std::string_view pattern, std::string_view name);

// True when a sorts before b, as Windows lists names.
bool name_before(std::string_view a, std::string_view b);

// The names that match `pattern`, sorted; "." and ".." never match.
std::vector<std::string> matching_names(std::string_view pattern, const std::vector<std::string>& names);

// The length of the folder part of a path: up to its last \ or /, or its
// drive ("C:"); 0 when it has none.
std::size_t folder_length(std::string_view path);

// The program's name at the start of a command line, as the Windows C
// runtime takes it: up to the first blank outside double quotes, the quotes
// removed, with no escape; and where the words after it start.
std::string program_name_of(std::string_view line, std::size_t* rest);

// The upper-case form of a character by which this host's file names
// compare: Windows' own on Windows (host_windows.cpp), elsewhere the simple
// upper-case mapping of Unicode (case_table.h, in name_case.cpp). Beyond the
// Basic Multilingual Plane, each character is its own.
char32_t name_upper(char32_t c);

}  // namespace morvek
