// The host layer on Windows. Files are opened, listed and named through the
// wide-character API, so that any name works whatever the code page; inside
// the program names are UTF-8. Every stream is binary: the text conversion
// is the program's own, the same as on every host.
//
// Windows hands a program its command line unsplit. The start-up here makes
// the words from it (command_words.h): quotes, "@" response files and
// wildcard words.
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/command_words.h"
#include "platform/host.h"

namespace {

HANDLE handle_of(host_file f) { return reinterpret_cast<HANDLE>(f); }
host_file file_of(HANDLE h) { return reinterpret_cast<host_file>(h); }

std::wstring wide(std::string_view utf8, UINT code_page = CP_UTF8) {
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(code_page, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(code_page, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
    return w;
}

std::string narrow(std::wstring_view w, UINT code_page = CP_UTF8) {
    if (w.empty()) return {};
    const int n = WideCharToMultiByte(code_page, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(code_page, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

host_file std_out = NO_FILE;
host_file std_err = NO_FILE;

// A missing standard handle becomes the null device.
host_file standard_handle(DWORD which) {
    HANDLE h = GetStdHandle(which);
    if (h == nullptr || h == INVALID_HANDLE_VALUE) {
        h = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, SHARE_ALL, nullptr, OPEN_EXISTING, 0, nullptr);
        SetStdHandle(which, h);
    }
    return file_of(h);
}

bool valid_utf8(std::string_view s) {
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), static_cast<int>(s.size()), nullptr, 0) > 0;
}

// A response file's text as UTF-8: UTF-16 with its byte-order mark (as
// PowerShell writes it), UTF-8 with or without one, and otherwise code
// page 932, the Shift-JIS of the files the program converts.
bool read_response_file(const std::string& name, std::string* text) {
    HANDLE h = CreateFileW(wide(name).c_str(), GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    std::string bytes;
    char buf[65536];
    DWORD got = 0;
    while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) bytes.append(buf, got);
    CloseHandle(h);
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        // Windows' own wide characters: 16 bits, little-endian.
        std::wstring w((bytes.size() - 2) / 2, L'\0');
        std::memcpy(w.data(), bytes.data() + 2, w.size() * sizeof(wchar_t));
        *text = narrow(w);
    } else if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) {
        *text = bytes.substr(3);
    } else if (bytes.empty() || valid_utf8(bytes)) {
        *text = bytes;
    } else {
        *text = narrow(wide(bytes, 932));
    }
    return true;
}

std::vector<std::string> names_in_folder(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileExW(wide(folder + "*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (h == INVALID_HANDLE_VALUE) return names;
    do names.push_back(narrow(found.cFileName));
    while (FindNextFileW(h, &found));
    FindClose(h);
    return names;
}

// Response files may name further response files; this deep and no deeper,
// so that a file that names itself ends.
constexpr int RESPONSE_DEPTH = 16;

void expand(const command_word& w, int depth, std::vector<std::string>* words) {
    std::string text;
    if (w.response && depth < RESPONSE_DEPTH && read_response_file(w.text.substr(1), &text)) {
        for (const command_word& inner : split_words(text)) expand(inner, depth + 1, words);
        return;
    }
    if (w.wildcard) {
        const std::size_t folder = folder_length(w.pattern);
        const std::string_view in_folder = std::string_view(w.pattern).substr(0, folder);
        if (in_folder.find_first_of("*?[") == std::string_view::npos) {
            const std::string prefix(in_folder);
            const std::vector<std::string> found =
                matching_names(std::string_view(w.pattern).substr(folder), names_in_folder(prefix));
            for (const std::string& name : found) words->push_back(prefix + name);
            if (!found.empty()) return;
        }
    }
    words->push_back(w.text);
}

std::vector<std::string> command_line_words;
std::vector<char*> command_line_argv;

}  // namespace

host_file host_open_read(const char* name) {
    // A folder does not open without FILE_FLAG_BACKUP_SEMANTICS.
    HANDLE h = CreateFileW(wide(name).c_str(), GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    return h == INVALID_HANDLE_VALUE ? NO_FILE : file_of(h);
}

host_file host_open_write(const char* name, host_file input) {
    // Opened without emptying, so that the identity can be checked first.
    HANDLE h = CreateFileW(wide(name).c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return NO_FILE;
    if (GetFileType(h) == FILE_TYPE_DISK) {
        // The volume and the file index name a file whatever path reached it
        // (case, .\, a short name, a hard link).
        BY_HANDLE_FILE_INFORMATION in_info, out_info;
        const bool same = input != NO_FILE && GetFileType(handle_of(input)) == FILE_TYPE_DISK &&
                          GetFileInformationByHandle(handle_of(input), &in_info) &&
                          GetFileInformationByHandle(h, &out_info) &&
                          in_info.dwVolumeSerialNumber == out_info.dwVolumeSerialNumber &&
                          in_info.nFileIndexHigh == out_info.nFileIndexHigh &&
                          in_info.nFileIndexLow == out_info.nFileIndexLow;
        if (same || !SetEndOfFile(h)) {
            CloseHandle(h);
            return NO_FILE;
        }
    }
    return file_of(h);
}

long host_read(host_file f, unsigned char* buf, std::size_t n) {
    DWORD got = 0;
    if (ReadFile(handle_of(f), buf, static_cast<DWORD>(n), &got, nullptr)) return static_cast<long>(got);
    // A pipe whose writer has finished ends the input.
    const DWORD e = GetLastError();
    return e == ERROR_BROKEN_PIPE || e == ERROR_HANDLE_EOF ? 0 : -1;
}

bool host_write(host_file f, const unsigned char* p, std::size_t n) {
    while (n > 0) {
        const DWORD part = n > (1u << 30) ? (1u << 30) : static_cast<DWORD>(n);
        DWORD done = 0;
        if (!WriteFile(handle_of(f), p, part, &done, nullptr) || done == 0) return false;
        p += done;
        n -= done;
    }
    return true;
}

bool host_close(host_file f) { return CloseHandle(handle_of(f)) != 0; }

host_file host_standard_output() { return std_out; }
host_file host_standard_error() { return std_err; }

void start_process(int* argc, char*** argv) {
    // No dialog box for a drive without a disk: the open just fails.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    standard_handle(STD_INPUT_HANDLE);
    std_out = standard_handle(STD_OUTPUT_HANDLE);
    std_err = standard_handle(STD_ERROR_HANDLE);

    // The program's name ends where Windows ends it: at a blank, or within
    // double quotes at the closing one. Only the words after it are split
    // by the rules above, and only they can be response files or patterns.
    const std::wstring line = GetCommandLineW();
    std::size_t end = 0;
    std::wstring name;
    if (!line.empty() && line[0] == L'"') {
        end = line.find(L'"', 1);
        name = line.substr(1, end == std::wstring::npos ? end : end - 1);
        end = end == std::wstring::npos ? line.size() : end + 1;
    } else {
        end = line.find_first_of(L" \t");
        if (end == std::wstring::npos) end = line.size();
        name = line.substr(0, end);
    }
    command_line_words.push_back(narrow(name));
    for (const command_word& w : split_words(narrow(std::wstring_view(line).substr(end))))
        expand(w, 0, &command_line_words);
    for (std::string& w : command_line_words) command_line_argv.push_back(w.data());
    command_line_argv.push_back(nullptr);
    *argc = static_cast<int>(command_line_words.size());
    *argv = command_line_argv.data();
}

// The messages are bytes of code page 932 (ASCII in morvek's), so the name
// is written in it too; a character that it lacks becomes "?".
const char* program_name(const char* argv0) {
    static std::string name;
    name = narrow(wide(argv0), 932);
    return name.c_str();
}

void end_process(int status) { ExitProcess(static_cast<UINT>(status)); }
