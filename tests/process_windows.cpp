/*
 * Starts a program from one command line, with its standard handles pointed at the null device and
 * at two files in the test folder, then waits and reads the files back. Words given one by one are
 * first quoted and joined into such a line, while a line given as typed goes through untouched.
 * The two output files are deleted before the result is returned.
 */
#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "tests/process.h"

namespace morvek {

namespace {

std::wstring wide(const std::string& s) {
    // The first call only measures. The length is passed explicitly, so n counts no terminator and
    // the string has exactly the converted units.
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring w(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
    return w;
}

std::string slurp(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

HANDLE inheritable(const fs::path& path, DWORD access, DWORD disposition) {
    // TRUE makes the handle inheritable; the child receives it only because CreateProcessW is also
    // told to inherit handles.
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, disposition, 0, nullptr);
}

// Quotes a word so that the program's start-up gives it back as it stands:
// blanks, quotes, a leading "@" and the wildcard characters are all inside
// quotes, of the kind the word does not hold.
std::string quoted(const std::string& w) {
    // An empty word must be quoted too, or it would vanish between the blanks of the line.
    if (!w.empty() && w.find_first_of(" \t\"'*?[") == std::string::npos && w[0] != '@') return w;
    const char q = w.find('"') == std::string::npos ? '"' : '\'';
    return q + w + q;
}

result run(const std::string& path, const fs::path& dir, const std::string& line, bool closed) {
    const fs::path out_path = dir / ".stdout", err_path = dir / ".stderr";
    HANDLE in = inheritable(L"NUL", GENERIC_READ, OPEN_EXISTING);
    HANDLE out = inheritable(out_path, GENERIC_WRITE, CREATE_ALWAYS);
    HANDLE err = inheritable(err_path, GENERIC_WRITE, CREATE_ALWAYS);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = closed ? nullptr : in;
    si.hStdOutput = closed ? nullptr : out;
    si.hStdError = err;
    PROCESS_INFORMATION pi{};
    // Under wine, starting a process now and then fails for a moment when
    // the machine is busy; that is not what a test looks at.
    BOOL started = FALSE;
    DWORD why = 0;
    for (int attempt = 0; attempt < 5 && !started; ++attempt) {
        if (attempt > 0) Sleep(200);
        // CreateProcessW may write into its command line, so each attempt gets a fresh, writable
        // copy.
        std::wstring command = wide(line);
        started = CreateProcessW(wide(path).c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, dir.c_str(),
                                 &si, &pi);
        // Read at once, since later calls such as CloseHandle may change the last error.
        if (!started) why = GetLastError();
    }
    // These are the parent's copies; a started child keeps its own.
    CloseHandle(in);
    CloseHandle(out);
    CloseHandle(err);
    // Stays 127 when no attempt succeeds, the status the POSIX side gives for a program that
    // cannot be started.
    DWORD code = 127;
    if (started) {
        WaitForSingleObject(pi.hProcess, INFINITE);
        GetExitCodeProcess(pi.hProcess, &code);
        CloseHandle(pi.hProcess);
        CloseHandle(pi.hThread);
    }
    result r{static_cast<int>(code), slurp(out_path), slurp(err_path)};
    if (!started) r.err += "(CreateProcessW failed, error " + std::to_string(why) + ")";
    fs::remove(out_path);
    fs::remove(err_path);
    return r;
}

}  // namespace

result run_program(const std::string& path, const fs::path& dir, const std::string& argv0,
                   const std::vector<std::string>& words, bool closed) {
    std::string line = argv0.find_first_of(" \t") == std::string::npos ? argv0 : '"' + argv0 + '"';
    for (const std::string& w : words) line += ' ' + quoted(w);
    return run(path, dir, line, closed);
}

result run_command_line(const std::string& path, const fs::path& dir, const std::string& line, bool whole) {
    return run(path, dir, whole ? line : "morvek " + line, false);
}

fs::path make_scratch_folder() {
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    // CreateDirectoryW fails on a name that exists, so counting on from the seed ends at a folder
    // this call made itself.
    for (unsigned n = GetTickCount() ^ GetCurrentProcessId();; ++n) {
        const fs::path dir = fs::path(temp) / ("morvek-test-" + std::to_string(n));
        if (CreateDirectoryW(dir.c_str(), nullptr)) return dir;
        if (GetLastError() != ERROR_ALREADY_EXISTS) std::abort();
    }
}

}  // namespace morvek
