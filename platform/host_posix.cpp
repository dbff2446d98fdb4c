// The host layer on Linux and other POSIX systems. The shell has already
// split the command line and expanded its wildcards; an "@" word is a name.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/host.h"

namespace morvek {
namespace {

// Success does not clear it, so it tells something only after a call has failed.
int last_error = 0;
bool missing[3];

// Notes errno for host_last_error; returns `result` for a tail call.
template <class T>
T failed(T result) {
    // Saved at once, since later library calls may change errno.
    last_error = errno;
    return result;
}

}  // namespace

host_file host_open_read(const char* name) {
    const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return failed(NO_FILE);
    struct stat st;
    // A directory opens on Linux but is no text to read.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) errno = EISDIR;
        // Saved before the close, which may set errno itself.
        last_error = errno;
        ::close(fd);
        return NO_FILE;
    }
    return fd;
}

host_file host_open_output(const char* name) {
    // The umask narrows 0666 for a new file: with 022 it becomes 0644.
    const int fd = ::open(name, O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    return fd < 0 ? failed(NO_FILE) : fd;
}

bool host_empty(host_file f) {
    struct stat st;
    if (::fstat(static_cast<int>(f), &st) != 0) return failed(false);
    // Anything but a regular file, such as a pipe, has nothing to empty and counts as success.
    return !S_ISREG(st.st_mode) || ::ftruncate(static_cast<int>(f), 0) == 0 || failed(false);
}

long host_read(host_file f, unsigned char* buf, std::size_t n) {
    for (;;) {
        const ssize_t got = ::read(static_cast<int>(f), buf, n);
        if (got >= 0) return static_cast<long>(got);
        // A signal that arrives before any byte is read gives EINTR, and the read is tried again.
        if (errno != EINTR) return failed(-1L);
    }
}

bool host_write(host_file f, const unsigned char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(static_cast<int>(f), p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return failed(false);
        }
        // A write may take only part: of 100 bytes with 60 taken, the next round sends the other
        // 40.
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

bool host_close(host_file f) { return ::close(static_cast<int>(f)) == 0 || failed(false); }

host_identity host_identity_of(host_file f) {
    host_identity id{};
    struct stat st;
    // Here id is still all zero, so valid is false and host_same_file never matches it, even with
    // itself.
    if (::fstat(static_cast<int>(f), &st) != 0 || !S_ISREG(st.st_mode)) return id;
    id.valid = true;
    id.volume = static_cast<std::uint64_t>(st.st_dev);
    const std::uint64_t ino = static_cast<std::uint64_t>(st.st_ino);
    // The inode number fills 8 of the 16 bytes; the rest stay zero from id{}, so comparing all 16
    // works.
    std::memcpy(id.id, &ino, sizeof ino);
    return id;
}

bool host_same_file(const host_identity& a, const host_identity& b) {
    return a.valid && b.valid && a.volume == b.volume && std::memcmp(a.id, b.id, sizeof a.id) == 0;
}

host_file host_create_beside(const char* name, char* made, std::size_t capacity) {
    // NAME.morvek-XXXXXX, which mkstemp makes unique.
    constexpr char SUFFIX[] = ".morvek-XXXXXX";
    const std::size_t n = std::strlen(name);
    // sizeof counts the closing NUL: 14 characters and 1, so a name of 10 needs a capacity of 25.
    if (n + sizeof SUFFIX > capacity) {
        last_error = ENAMETOOLONG;
        return NO_FILE;
    }
    std::memcpy(made, name, n);
    // The NUL is copied too. mkstemp needs the six X at the end of the string and overwrites them
    // in place, so made then holds the real name.
    std::memcpy(made + n, SUFFIX, sizeof SUFFIX);
    const int fd = ::mkstemp(made);
    if (fd < 0) return failed(NO_FILE);
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    return fd;
}

bool host_copy_permissions(host_file f, const char* name) {
    struct stat st;
    if (::stat(name, &st) != 0) return failed(false);
    // The mask drops the file type bits and keeps the mode: 0100644 gives 0644.
    return ::fchmod(static_cast<int>(f), st.st_mode & 07777) == 0 || failed(false);
}

// rename replaces within one file system only, which is why the new file is made in the same
// folder.
bool host_rename(const char* from, const char* to) { return ::rename(from, to) == 0 || failed(false); }

bool host_remove(const char* name) { return ::unlink(name) == 0 || failed(false); }

int host_last_error() { return last_error; }

const char* host_error_text(int error) { return std::strerror(error); }

host_file host_standard_input() { return 0; }
host_file host_standard_output() { return 1; }
host_file host_standard_error() { return 2; }
bool host_standard_missing(int which) { return which >= 0 && which <= 2 && missing[which]; }

void start_process(int*, char***) {
    // A file opened later takes the lowest free descriptor: were 0, 1 or 2
    // closed, it would receive what is meant for that standard stream.
    for (int fd = 0; fd <= 2; ++fd)
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            // Going up from 0, each lower descriptor is open by now, so the open that follows
            // lands on fd itself.
            missing[fd] = true;
            ::open("/dev/null", O_RDWR);
        }
    // With the signal ignored, such a write fails with EPIPE and host_write returns false.
    std::signal(SIGPIPE, SIG_IGN);
}

const char* program_name(const char* argv0) { return argv0; }

void end_process(int status) { std::exit(status); }

}  // namespace morvek
