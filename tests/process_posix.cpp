/*
 * Runs a program in a child process and gathers its exit status and the bytes it wrote. The
 * child's output goes to two files in the test folder instead of pipes, so the parent can wait for
 * the end and read them afterwards without a full pipe stalling the child. Both files are removed
 * before the result is returned.
 */
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "tests/process.h"

namespace morvek {

namespace {

std::string slurp(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

}  // namespace

result run_program(const std::string& path, const fs::path& dir, const std::string& argv0,
                   const std::vector<std::string>& words, bool closed) {
    const fs::path out_path = dir / ".stdout", err_path = dir / ".stderr";
    const pid_t pid = fork();
    if (pid == 0) {
        // Failure in the child ends with _exit, which skips the exit handlers and the stream
        // buffers copied from the test process.
        if (chdir(dir.c_str()) != 0) _exit(127);
        int in = open("/dev/null", O_RDONLY);
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        close(in);
        close(out);
        close(err);
        // Standard error stays open, so messages are still caught in this case.
        if (closed) {
            close(0);
            close(1);
        }
        std::vector<std::string> copy = words;
        std::string name = argv0, target = path;
#ifdef MORVEK_EMULATOR
        // A cross build's programs run under the emulator (no binfmt_misc
        // here), which passes on the argv[0] typed (-0).
        std::string emulator = MORVEK_EMULATOR, keep = "-0";
        std::vector<char*> argv = {emulator.data(), keep.data(), name.data(), target.data()};
        const char* file = emulator.c_str();
#else
        std::vector<char*> argv = {name.data()};
        const char* file = target.c_str();
#endif
        for (std::string& w : copy) argv.push_back(w.data());
        argv.push_back(nullptr);
        execv(file, argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A program ended by a signal gives 128 plus its number: SIGABRT, 6 on Linux, gives 134.
    result r{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), slurp(out_path), slurp(err_path)};
    fs::remove(out_path);
    fs::remove(err_path);
    return r;
}

result run_command_line(const std::string&, const fs::path&, const std::string&, bool) {
    std::abort();  // no such thing here: the shell splits the line
}

fs::path make_scratch_folder() {
    char pattern[] = "/tmp/morvek-test-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so the pattern must be a writable array.
    if (mkdtemp(pattern) == nullptr) std::abort();
    return pattern;
}

}  // namespace morvek
