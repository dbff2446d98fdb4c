// The host layer on Linux and other POSIX systems. The shell has already
// split the command line and expanded its wildcards; an "@" word is a name.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include "platform/host.h"

namespace morvek {

host_file host_open_read(const char* name) {
    const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return NO_FILE;
    struct stat st;
    // A directory opens on Linux but is no text to read.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return NO_FILE;
    }
    return fd;
}

host_file host_open_write(const char* name, host_file input) {
    // Opened without O_TRUNC, so that the identity can be checked before
    // anything is emptied.
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return NO_FILE;
    struct stat out_st;
    if (::fstat(fd, &out_st) != 0) {
        ::close(fd);
        return NO_FILE;
    }
    if (S_ISREG(out_st.st_mode)) {
        struct stat in_st;
        const bool same = input != NO_FILE && ::fstat(static_cast<int>(input), &in_st) == 0 &&
                          S_ISREG(in_st.st_mode) && in_st.st_dev == out_st.st_dev &&
                          in_st.st_ino == out_st.st_ino;
        if (same || ::ftruncate(fd, 0) != 0) {
            ::close(fd);
            return NO_FILE;
        }
    }
    return fd;
}

long host_read(host_file f, unsigned char* buf, std::size_t n) {
    for (;;) {
        const ssize_t got = ::read(static_cast<int>(f), buf, n);
        if (got >= 0) return static_cast<long>(got);
        if (errno != EINTR) return -1;
    }
}

bool host_write(host_file f, const unsigned char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(static_cast<int>(f), p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

bool host_close(host_file f) { return ::close(static_cast<int>(f)) == 0; }

host_file host_standard_output() { return 1; }
host_file host_standard_error() { return 2; }

void start_process(int*, char***) {
    // A file opened later takes the lowest free descriptor: were 0, 1 or 2
    // closed, it would receive what is meant for that standard stream.
    for (int fd = 0; fd <= 2; ++fd)
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) ::open("/dev/null", O_RDWR);
    std::signal(SIGPIPE, SIG_IGN);
}

const char* program_name(const char* argv0) { return argv0; }

void end_process(int status) { std::exit(status); }

}  // namespace morvek
