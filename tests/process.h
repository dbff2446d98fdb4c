// Starting a program from the tests, on each host (process_posix.cpp,
// process_windows.cpp), and the scratch folders the tests run it in.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace morvek {

namespace fs = std::filesystem;

struct result {
    int status;
    std::string out;
    std::string err;
};

// Runs `path` in `dir` with argv[0] `argv0` and the command words `words`,
// each passed as it stands (on Windows quoted, so that the program's
// start-up gives it back unchanged). Standard input is the null device;
// standard output and error are caught. With `closed`, the program starts
// without standard input and output (descriptors 0 and 1 closed, or no
// handles on Windows).
result run_program(const std::string& path, const fs::path& dir, const std::string& argv0,
                   const std::vector<std::string>& words, bool closed = false);

// Windows only: runs `path` with `line` as the command line after the
// program's name, as a user types it; with `whole`, `line` is all of it,
// the program's name included.
result run_command_line(const std::string& path, const fs::path& dir, const std::string& line, bool whole = false);

// A new empty folder for one test.
fs::path make_scratch_folder();

// A path from UTF-8, whatever the code page.
inline fs::path utf8_path(const std::string& s) {
    return fs::path(std::u8string(reinterpret_cast<const char8_t*>(s.data()), s.size()));
}

inline std::string utf8_of(const fs::path& p) {
    const std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}

}  // namespace morvek
