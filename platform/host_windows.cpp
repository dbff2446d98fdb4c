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
#include "platform/windows_paths.h"

namespace morvek {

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

host_file std_in = NO_FILE;
host_file std_out = NO_FILE;
host_file std_err = NO_FILE;
bool missing[3];
DWORD last_error = 0;

// Notes GetLastError() for host_last_error; returns `result` for a tail call.
template <class T>
T failed(T result) {
    last_error = GetLastError();
    return result;
}

// A missing standard handle becomes the null device.
host_file standard_handle(DWORD which, bool* was_missing) {
    HANDLE h = GetStdHandle(which);
    if (h == nullptr || h == INVALID_HANDLE_VALUE) {
        *was_missing = true;
        h = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, SHARE_ALL, nullptr, OPEN_EXISTING, 0, nullptr);
        SetStdHandle(which, h);
    }
    return file_of(h);
}

bool valid_utf8(std::string_view s) {
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, s.data(), static_cast<int>(s.size()), nullptr, 0) > 0;
}

// UTF-16 text (without its byte-order mark) as UTF-8, little- or big-endian.
std::string utf8_of_utf16(std::string_view bytes, bool big_endian) {
    std::wstring w(bytes.size() / 2, L'\0');
    for (std::size_t i = 0; i < w.size(); ++i) {
        const auto lo = static_cast<unsigned char>(bytes[2 * i + (big_endian ? 1 : 0)]);
        const auto hi = static_cast<unsigned char>(bytes[2 * i + (big_endian ? 0 : 1)]);
        w[i] = static_cast<wchar_t>(hi << 8 | lo);
    }
    return narrow(w);
}

// A response file's text as UTF-8: UTF-16 with its byte-order mark (as
// PowerShell writes it), UTF-8 with or without one, and otherwise code
// page 932, the Shift-JIS of the files the program converts. False where it
// cannot be opened, or is `busy` already (one of the files being read).
bool read_response_file(const std::string& name, const std::vector<file_identity>& busy, std::string* text,
                        file_identity* identity) {
    HANDLE h = CreateFileW(long_path_form(wide(name)).c_str(), GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool known = identify_file(h, identity);
    for (const file_identity& b : busy) known = known && !same_file(b, *identity);
    if (!known) {
        CloseHandle(h);
        return false;
    }
    std::string bytes;
    char buf[65536];
    DWORD got = 0;
    while (ReadFile(h, buf, sizeof buf, &got, nullptr) && got > 0) bytes.append(buf, got);
    CloseHandle(h);
    const auto b0 = bytes.size() >= 2 ? static_cast<unsigned char>(bytes[0]) : 0;
    const auto b1 = bytes.size() >= 2 ? static_cast<unsigned char>(bytes[1]) : 0;
    if ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF))
        *text = utf8_of_utf16(std::string_view(bytes).substr(2), b0 == 0xFE);
    else if (bytes.rfind("\xEF\xBB\xBF", 0) == 0)
        *text = bytes.substr(3);
    else if (bytes.empty() || valid_utf8(bytes))
        *text = bytes;
    else
        *text = narrow(wide(bytes, 932));
    return true;
}

std::vector<std::string> names_in_folder(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileExW(long_path_form(wide(folder + "*")).c_str(), FindExInfoBasic, &found,
                                FindExSearchNameMatch, nullptr, 0);
    if (h == INVALID_HANDLE_VALUE) return names;
    do names.push_back(narrow(found.cFileName));
    while (FindNextFileW(h, &found));
    FindClose(h);
    return names;
}

// Response files may name further response files: this deep and no deeper,
// none again inside itself, and so many files and words in all, so that any
// set of them ends soon. Past the limits an "@" word stays as typed, and
// words past the last are left out (the program then has more words than it
// takes).
constexpr int RESPONSE_DEPTH = 16;
constexpr int RESPONSE_FILES = 1024;
constexpr std::size_t RESPONSE_WORDS = 65536;

struct expansion {
    std::vector<std::string>* words;
    std::vector<file_identity> reading;  // the response files open, outermost first
    int files_read;
};

void expand(const command_word& w, expansion* e) {
    if (e->words->size() >= RESPONSE_WORDS) return;
    std::string text;
    file_identity id{};
    if (w.response && static_cast<int>(e->reading.size()) < RESPONSE_DEPTH && e->files_read < RESPONSE_FILES &&
        read_response_file(w.text.substr(1), e->reading, &text, &id)) {
        ++e->files_read;
        e->reading.push_back(id);
        for (const command_word& inner : split_words(text)) expand(inner, e);
        e->reading.pop_back();
        return;
    }
    if (w.wildcard && !w.folder_wildcard) {
        const std::vector<std::string> found = matching_names(w.pattern, names_in_folder(w.folder));
        for (const std::string& name : found)
            if (e->words->size() < RESPONSE_WORDS) e->words->push_back(w.folder + name);
        if (!found.empty()) return;
    }
    e->words->push_back(w.text);
}

std::vector<std::string> command_line_words;
std::vector<char*> command_line_argv;

}  // namespace

std::wstring long_path_form(const std::wstring& path) {
    if (path.size() < MAX_PATH || path.rfind(L"\\\\?\\", 0) == 0) return path;
    const DWORD n = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (n == 0) return path;
    std::wstring full(n, L'\0');
    const DWORD got = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
    if (got == 0 || got >= n) return path;
    full.resize(got);
    if (full.rfind(L"\\\\?\\", 0) == 0 || full.rfind(L"\\\\.\\", 0) == 0) return full;
    if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

bool identify_file(HANDLE h, file_identity* id) {
    *id = file_identity{};
    FILE_ID_INFO info;
    if (GetFileInformationByHandleEx(h, FileIdInfo, &info, sizeof info)) {
        id->volume = info.VolumeSerialNumber;
        static_assert(sizeof info.FileId.Identifier == sizeof id->id);
        std::memcpy(id->id, info.FileId.Identifier, sizeof id->id);
        id->full = true;
        return true;
    }
    BY_HANDLE_FILE_INFORMATION old;
    if (!GetFileInformationByHandle(h, &old)) return false;
    id->volume = old.dwVolumeSerialNumber;
    const std::uint64_t index = static_cast<std::uint64_t>(old.nFileIndexHigh) << 32 | old.nFileIndexLow;
    std::memcpy(id->id, &index, sizeof index);
    return true;
}

bool same_file(const file_identity& a, const file_identity& b) {
    return a.full == b.full && a.volume == b.volume && std::memcmp(a.id, b.id, sizeof a.id) == 0;
}

std::string in_code_page_932(const std::wstring& name) {
    std::string out;
    for (std::size_t i = 0; i < name.size();) {
        // One character: a surrogate pair, or one unit.
        const std::size_t n = i + 1 < name.size() && IS_HIGH_SURROGATE(name[i]) && IS_LOW_SURROGATE(name[i + 1]) ? 2 : 1;
        char bytes[8];
        BOOL lacked = FALSE;
        const int got = WideCharToMultiByte(932, WC_NO_BEST_FIT_CHARS, name.data() + i, static_cast<int>(n), bytes,
                                            sizeof bytes, nullptr, &lacked);
        if (got <= 0 || lacked)
            out += '?';
        else
            out.append(bytes, static_cast<std::size_t>(got));
        i += n;
    }
    return out;
}

char32_t name_upper(char32_t c) {
    // Windows' own upper case, as its file systems compare names; only the
    // Basic Multilingual Plane has one.
    if (c > 0xFFFF) return c;
    const wchar_t in = static_cast<wchar_t>(c);
    wchar_t out = in;
    if (LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, &in, 1, &out, 1, nullptr, nullptr, 0) != 1) return c;
    return out;
}

host_file host_open_read(const char* name) {
    // A folder does not open without FILE_FLAG_BACKUP_SEMANTICS.
    HANDLE h = CreateFileW(long_path_form(wide(name)).c_str(), GENERIC_READ, SHARE_ALL, nullptr, OPEN_EXISTING,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    return h == INVALID_HANDLE_VALUE ? failed(NO_FILE) : file_of(h);
}

host_file host_open_output(const char* name) {
    HANDLE h = CreateFileW(long_path_form(wide(name)).c_str(), GENERIC_WRITE | FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    return h == INVALID_HANDLE_VALUE ? failed(NO_FILE) : file_of(h);
}

bool host_empty(host_file f) {
    return GetFileType(handle_of(f)) != FILE_TYPE_DISK || SetEndOfFile(handle_of(f)) || failed(false);
}

long host_read(host_file f, unsigned char* buf, std::size_t n) {
    DWORD got = 0;
    if (ReadFile(handle_of(f), buf, static_cast<DWORD>(n), &got, nullptr)) return static_cast<long>(got);
    // A pipe whose writer has finished ends the input.
    const DWORD e = GetLastError();
    if (e == ERROR_BROKEN_PIPE || e == ERROR_HANDLE_EOF) return 0;
    last_error = e;
    return -1;
}

bool host_write(host_file f, const unsigned char* p, std::size_t n) {
    while (n > 0) {
        const DWORD part = n > (1u << 30) ? (1u << 30) : static_cast<DWORD>(n);
        DWORD done = 0;
        if (!WriteFile(handle_of(f), p, part, &done, nullptr) || done == 0) return failed(false);
        p += done;
        n -= done;
    }
    return true;
}

bool host_close(host_file f) { return CloseHandle(handle_of(f)) != 0 || failed(false); }

// The volume and the file's ID name a file whatever path reached it (case,
// .\, a short name, a hard link). A 64-bit ID has 0xFF in the upper half,
// which no 128-bit one of NTFS has.
host_identity host_identity_of(host_file f) {
    host_identity id{};
    file_identity w;
    if (GetFileType(handle_of(f)) != FILE_TYPE_DISK || !identify_file(handle_of(f), &w)) return id;
    id.valid = true;
    id.volume = w.volume;
    std::memcpy(id.id, w.id, sizeof id.id);
    if (!w.full) std::memset(id.id + 8, 0xFF, 8);
    return id;
}

bool host_same_file(const host_identity& a, const host_identity& b) {
    return a.valid && b.valid && a.volume == b.volume && std::memcmp(a.id, b.id, sizeof a.id) == 0;
}

host_file host_create_beside(const char* name, char* made, std::size_t capacity) {
    std::wstring path = wide(name);
    const std::size_t slash = path.find_last_of(L"\\/:");
    std::wstring folder = slash == std::wstring::npos ? L"." : path.substr(0, slash + 1);
    wchar_t temp[MAX_PATH + 1];
    if (GetTempFileNameW(folder.c_str(), L"mvk", 0, temp) == 0) return failed(NO_FILE);
    const std::string name_made = narrow(temp);
    if (name_made.size() >= capacity) {
        DeleteFileW(temp);
        last_error = ERROR_FILENAME_EXCED_RANGE;
        return NO_FILE;
    }
    HANDLE h = CreateFileW(temp, GENERIC_WRITE | FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, TRUNCATE_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        last_error = GetLastError();
        DeleteFileW(temp);
        return NO_FILE;
    }
    std::memcpy(made, name_made.c_str(), name_made.size() + 1);
    return file_of(h);
}

bool host_copy_permissions(host_file f, const char* name) {
    const DWORD attributes = GetFileAttributesW(long_path_form(wide(name)).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return failed(false);
    FILE_BASIC_INFO info{};
    constexpr DWORD KEPT = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                           FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    info.FileAttributes = (attributes & KEPT) != 0 ? attributes & KEPT : FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(handle_of(f), FileBasicInfo, &info, sizeof info) || failed(false);
}

bool host_rename(const char* from, const char* to) {
    return MoveFileExW(long_path_form(wide(from)).c_str(), long_path_form(wide(to)).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) ||
           failed(false);
}

bool host_remove(const char* name) { return DeleteFileW(long_path_form(wide(name)).c_str()) || failed(false); }

int host_last_error() { return static_cast<int>(last_error); }

const char* host_error_text(int error) {
    static std::string words;
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0,
                                   nullptr);
    words = n > 0 ? narrow(std::wstring_view(text, n)) : "error " + std::to_string(error);
    if (text != nullptr) LocalFree(text);
    // One line, as strerror gives it: without the period and line end.
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' || words.back() == ' ' || words.back() == '.'))
        words.pop_back();
    return words.c_str();
}

host_file host_standard_input() { return std_in; }
host_file host_standard_output() { return std_out; }
host_file host_standard_error() { return std_err; }
bool host_standard_missing(int which) { return which >= 0 && which <= 2 && missing[which]; }

void start_process(int* argc, char*** argv) {
    // No dialog box for a drive without a disk: the open just fails.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    std_in = standard_handle(STD_INPUT_HANDLE, &missing[0]);
    std_out = standard_handle(STD_OUTPUT_HANDLE, &missing[1]);
    std_err = standard_handle(STD_ERROR_HANDLE, &missing[2]);

    // The program's name as the C runtime takes it; only the words after it
    // are split by the rules above, and only they can be response files or
    // patterns.
    const std::string line = narrow(GetCommandLineW());
    std::size_t rest = 0;
    command_line_words.push_back(program_name_of(line, &rest));
    expansion e{&command_line_words, {}, 0};
    for (const command_word& w : split_words(std::string_view(line).substr(rest))) expand(w, &e);
    for (std::string& w : command_line_words) command_line_argv.push_back(w.data());
    command_line_argv.push_back(nullptr);
    *argc = static_cast<int>(command_line_words.size());
    *argv = command_line_argv.data();
}

// The messages are bytes of code page 932 (ASCII in morvek's), so the name
// is written in it too; each character that it lacks becomes one "?".
const char* program_name(const char* argv0) {
    static std::string name;
    name = in_code_page_932(wide(argv0));
    return name.c_str();
}

void end_process(int status) { ExitProcess(static_cast<UINT>(status)); }

}  // namespace morvek
