// Faults the host can produce, in both programs: each ends in the message
// and status it should, with nothing lost and no file left behind. Where a
// fault exists only on one host, the other has its counterpart (a FIFO on
// Linux, a named pipe on Windows) or says why it has none.
#include <cstdint>

#ifdef _WIN32
#include <windows.h>

#include <thread>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "tests/program_test.h"

namespace morvek {
namespace {

using Faults = ProgramTest;

std::string repeated(const std::string& unit, std::size_t times) {
    std::string s;
    s.reserve(unit.size() * times);
    for (std::size_t i = 0; i < times; ++i) s += unit;
    return s;
}

#ifdef _WIN32

// A named pipe for one test; its server end is served by a thread.
struct named_pipe {
    std::string name;
    HANDLE server;
    std::thread peer;
};

void open_pipe(named_pipe* p, DWORD direction) {
    static unsigned count = 0;
    p->name = "\\\\.\\pipe\\morvek-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++count);
    p->server = CreateNamedPipeA(p->name.c_str(), direction, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 65536, 65536, 0, nullptr);
    ASSERT_NE(p->server, INVALID_HANDLE_VALUE);
}

// Writes `data` `times` times to whoever connects, then closes its end once
// all of it has been read.
void feed_pipe(named_pipe* p, const std::string& data, std::uint64_t times) {
    open_pipe(p, PIPE_ACCESS_OUTBOUND);
    HANDLE h = p->server;
    p->peer = std::thread([h, data, times] {
        ConnectNamedPipe(h, nullptr);
        DWORD n = 0;
        for (std::uint64_t i = 0; i < times; ++i)
            if (!WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &n, nullptr)) break;
        FlushFileBuffers(h);
        CloseHandle(h);
    });
}

#else

// A child process that writes `data` to the FIFO `path` `times` times over.
pid_t feed_fifo(const fs::path& path, const std::string& data, std::uint64_t times) {
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(path.c_str(), O_WRONLY);
        for (std::uint64_t i = 0; fd >= 0 && i < times; ++i) {
            const char* p = data.data();
            std::size_t left = data.size();
            while (left > 0) {
                ssize_t n = write(fd, p, left);
                if (n <= 0) _exit(1);
                p += n;
                left -= static_cast<std::size_t>(n);
            }
        }
        _exit(fd >= 0 ? 0 : 1);
    }
    return pid;
}

// A child process that reads the FIFO `path`, at most `limit` bytes, and then
// closes it; the count it read comes back through `*count_fd`.
pid_t drain_fifo(const fs::path& path, std::uint64_t limit, int* count_fd) {
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return -1;
    pid_t pid = fork();
    if (pid == 0) {
        close(pipe_fds[0]);
        int fd = open(path.c_str(), O_RDONLY);
        std::uint64_t count = 0;
        static char buf[1 << 16];
        while (fd >= 0 && count < limit) {
            ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0) break;
            count += static_cast<std::uint64_t>(n);
        }
        if (write(pipe_fds[1], &count, sizeof count) != sizeof count) _exit(1);
        _exit(0);
    }
    close(pipe_fds[1]);
    *count_fd = pipe_fds[0];
    return pid;
}

std::uint64_t collect(pid_t pid, int count_fd) {
    std::uint64_t count = 0;
    if (read(count_fd, &count, sizeof count) != sizeof count) count = ~0ULL;
    close(count_fd);
    waitpid(pid, nullptr, 0);
    return count;
}

#endif

TEST_P(Faults, DirectoryIsNoInput) {
    fs::create_directory(at("sub"));
    expect_failure(run({"sub", "out"}), "", msg.open_input_failed);
    EXPECT_FALSE(fs::exists(at("out")));
}


TEST_P(Faults, OutputThatCannotBeCreated) {
    write_file(at("in"), "a");
    fs::create_directory(at("sub"));
    expect_failure(run({"in", "nowhere/out"}), "", msg.open_output_failed);
    expect_failure(run({"in", "sub"}), "", msg.open_output_failed);
    EXPECT_EQ(read_file(at("in")), "a");
}


#ifdef _WIN32

TEST_P(Faults, SameFileIsRefused) {
    // The same file under any other spelling: case, .\, the full path, the
    // short name, a hard link.
    write_file(at("input file.txt"), sjis("かな"));
    ASSERT_TRUE(CreateHardLinkW(at("hard.txt").c_str(), at("input file.txt").c_str(), nullptr));
    wchar_t short_name[MAX_PATH];
    ASSERT_GT(GetShortPathNameW(at("input file.txt").c_str(), short_name, MAX_PATH), 0u);
    const std::string full = utf8_of(at("input file.txt"));
    for (const std::string& out : {std::string("input file.txt"), std::string("INPUT FILE.TXT"),
                                   std::string(".\\input file.txt"), full, std::string("hard.txt"),
                                   utf8_of(short_name)}) {
        expect_failure(run({"input file.txt", out}), "", msg.open_output_failed);
        EXPECT_EQ(read_file(at("input file.txt")), sjis("かな")) << out;
    }
    // Devices are no such case.
    expect_success(run({"NUL", "NUL"}));
}

TEST_P(Faults, ReadErrorFailsTheClose) {
    // A pipe server that disconnects throws away what was not read yet: the
    // read fails, which is not the end of the input.
    named_pipe p;
    open_pipe(&p, PIPE_ACCESS_OUTBOUND);
    HANDLE h = p.server;
    p.peer = std::thread([h] {
        ConnectNamedPipe(h, nullptr);
        DWORD n = 0;
        WriteFile(h, "abc", 3, &n, nullptr);
        DisconnectNamedPipe(h);
        CloseHandle(h);
    });
    expect_failure(run({p.name, "out"}), msg.progress, msg.close_input_failed);
    p.peer.join();
    EXPECT_TRUE(fs::exists(at("out")));
}

TEST_P(Faults, InputFromAPipe) {
    named_pipe p;
    feed_pipe(&p, sjis("きゃく。\n"), 200000);
    expect_success(run({p.name, "out"}));
    p.peer.join();
    EXPECT_EQ(read_file(at("out")), repeated(sjis("KYAKU。") + "\r\n", 200000));
}

TEST_P(Faults, OutputPipeWhoseReaderLeaves) {
    write_file(at("in"), std::string(8 << 20, 'x'));
    named_pipe p;
    open_pipe(&p, PIPE_ACCESS_INBOUND);
    HANDLE h = p.server;
    DWORD count = 0;
    p.peer = std::thread([h, &count] {
        ConnectNamedPipe(h, nullptr);
        char byte;
        ReadFile(h, &byte, 1, &count, nullptr);
        DisconnectNamedPipe(h);
        CloseHandle(h);
    });
    expect_failure(run({"in", p.name}), msg.progress, msg.close_output_failed);
    p.peer.join();
    EXPECT_EQ(count, 1u);
}

#else

TEST_P(Faults, SameFileIsRefused) {
    write_file(at("in"), sjis("かな"));
    fs::create_hard_link(at("in"), at("hard"));
    fs::create_symlink("in", at("soft"));
    for (const char* out : {"in", "./in", "hard", "soft"}) {
        expect_failure(run({"in", out}), "", msg.open_output_failed);
        EXPECT_EQ(read_file(at("in")), sjis("かな")) << out;
    }
    // Devices are no such case.
    expect_success(run({"/dev/null", "/dev/null"}));
}

TEST_P(Faults, ReadErrorFailsTheClose) {
    // Its first read fails with EIO.
    expect_failure(run({"/proc/self/mem", "out"}), msg.progress, msg.close_input_failed);
    EXPECT_TRUE(fs::exists(at("out")));
}

TEST_P(Faults, WriteErrorFailsTheClose) {
    write_file(at("in"), "ab");
    expect_failure(run({"in", "/dev/full"}), msg.progress, msg.close_output_failed);
    // Larger than one block, so that the failure happens while converting.
    write_file(at("big"), std::string(1 << 20, 'x'));
    expect_failure(run({"big", "/dev/full"}), msg.progress, msg.close_output_failed);
}

// Every write takes a few bytes at most: nothing is lost or written twice.
TEST_P(Faults, ShortWrites) {
#ifndef SHORT_WRITE_PATH
    GTEST_SKIP() << "not in the builds with the sanitizers, whose runtime must be preloaded first";
#else
    std::string text;
    for (int i = 0; i < 20000; ++i) text += sjis(i % 2 ? "きゃく、カメラ。" : "ちょっと abc\n");
    write_file(at("in"), text);
    ASSERT_EQ(setenv("LD_PRELOAD", SHORT_WRITE_PATH, 1), 0);
    const result r = run({"-s", "in", "out"});
    unsetenv("LD_PRELOAD");
    expect_success(r);
    std::string want;
    for (int i = 0; i < 20000; ++i) want += i % 2 ? sjis("Kyaku、Kamera。") : "Chotto abc\r\n";
    EXPECT_TRUE(read_file(at("out")) == want);
#endif
}

TEST_P(Faults, InputFromAPipe) {
    ASSERT_EQ(mkfifo(at("fifo").c_str(), 0600), 0);
    pid_t writer = feed_fifo(at("fifo"), sjis("きゃく。\n"), 200000);
    expect_success(run({"fifo", "out"}));
    waitpid(writer, nullptr, 0);
    EXPECT_EQ(read_file(at("out")), repeated(sjis("KYAKU。") + "\r\n", 200000));
}

TEST_P(Faults, OutputPipeWhoseReaderLeaves) {
    // The write that finds no reader fails; no signal ends the program.
    write_file(at("in"), std::string(8 << 20, 'x'));
    ASSERT_EQ(mkfifo(at("fifo").c_str(), 0600), 0);
    int count_fd;
    pid_t reader = drain_fifo(at("fifo"), 1, &count_fd);
    expect_failure(run({"in", "fifo"}), msg.progress, msg.close_output_failed);
    EXPECT_GE(collect(reader, count_fd), 1u);
}

#endif

TEST_P(Faults, ClosedStandardStreams) {
    // A file opened then cannot take the place of standard output: the
    // progress message must not land in the output file.
    write_file(at("in"), sjis("かな\n"));
    const result r = run_program(GetParam().path, dir, GetParam().path, {"in", "out"}, true);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(hex(read_file(at("out"))), hex("KANA\r\n"));
    EXPECT_EQ(read_file(at("in")), sjis("かな\n"));
}

TEST_P(Faults, VeryLongLine) {
    std::string line(30 << 20, 'a');
    for (std::size_t i = 7; i < line.size(); i += 4099) line[i] = ' ';
    write_file(at("in"), line + "\n");
    expect_success(run({"in", "out"}));
    EXPECT_TRUE(read_file(at("out")) == line + "\r\n");
}

TEST_P(Faults, VeryLongKanaRun) {
    const std::size_t kana = 12 << 20;
    write_file(at("in"), repeated(sjis("か"), kana) + sjis("っ"));
    expect_success(run({"-s", "in", "out"}));
    EXPECT_TRUE(read_file(at("out")) == "Ka" + repeated("ka", kana - 1) + "xtsu");
}

// Beyond 4 GiB nothing wraps: 5 GiB through a FIFO, the output counted.
TEST_P(Faults, FiveGibibytes) {
#ifdef _WIN32
    GTEST_SKIP() << "run on Linux only: the counters are the same code on every host";
#else
    const std::string unit = sjis("かきくけこ abc\n");  // 15 bytes, 16 out
    const std::string block = repeated(unit, 69905);
    const std::uint64_t times = ((5ULL << 30) + block.size() - 1) / block.size();
    ASSERT_EQ(mkfifo(at("in").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(at("out").c_str(), 0600), 0);
    pid_t writer = feed_fifo(at("in"), block, times);
    int count_fd;
    pid_t reader = drain_fifo(at("out"), ~0ULL, &count_fd);
    expect_success(run({"in", "out"}));
    waitpid(writer, nullptr, 0);
    EXPECT_EQ(collect(reader, count_fd), times * 69905 * 16);
#endif
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, Faults, ::testing::ValuesIn(PROGRAMS),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace morvek
