// Windows only: what host_windows.cpp does with paths, file identities and
// the program's name, apart, so that its tests can reach it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace morvek {

// The path as Windows opens it whatever its length: a path of MAX_PATH
// characters or more made full (GetFullPathNameW, which also turns slashes
// into backslashes and resolves . and ..) and given the \\?\ prefix
// (\\?\UNC\ for \\server\share); any other path as it is.
std::wstring long_path_form(const std::wstring& path);

// What names a file whatever path reached it: the volume and the file's ID,
// the 128 bits of FILE_ID_INFO where the system gives them (ReFS and Dev
// Drives need all of them), otherwise the 64-bit file index.
struct file_identity {
    std::uint64_t volume;
    unsigned char id[16];
    bool full;  // from FILE_ID_INFO
};

bool identify_file(HANDLE h, file_identity* id);
bool same_file(const file_identity& a, const file_identity& b);

// A name in code page 932, the messages' encoding: one "?" for each
// character that it lacks, with no best-fit substitutes.
std::string in_code_page_932(const std::wstring& name);

}  // namespace morvek
