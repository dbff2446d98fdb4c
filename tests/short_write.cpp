// Preloaded into a program (LD_PRELOAD) by the fault tests: every write takes
// at most a few bytes, as writes to pipes and sockets may, so that a program
// that did not go on after a short write would lose bytes.
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>

extern "C" ssize_t write(int fd, const void* buf, size_t n) {
    static const size_t most = [] {
        const char* set = std::getenv("SHORT_WRITE_BYTES");
        return set != nullptr ? static_cast<size_t>(std::atoi(set)) : 7;
    }();
    return syscall(SYS_write, fd, buf, n < most ? n : most);
}
