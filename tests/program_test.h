// Running both programs from the tests: a temporary folder per test, the
// exact bytes of standard output and standard error, and the messages of
// each catalogue as they reach the console.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support.h"

namespace fs = std::filesystem;

struct program {
    const char* name;
    const char* path;
    bool japanese;
};

// Names the parameter in test names.
inline void PrintTo(const program& p, std::ostream* os) { *os << p.name; }

inline const program PROGRAMS[] = {
    {"morvek", MORVEK_PATH, false},
    {"morvekj", MORVEKJ_PATH, true},
};

struct messages {
    std::string usage;  // still holding %s
    std::string open_input_failed, open_output_failed, progress;
    std::string close_input_failed, close_output_failed, success;
};

// Every LF of a message reaches the console as CR LF.
inline std::string dos(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

inline messages messages_of(const program& p) {
    if (!p.japanese)
        return {"usage: %s [-aAsSzZ] TRANS_FROM TRANS_TO\r\n", "Failed to open TRANS_FROM file.\r\n",
                "Failed to open TRANS_TO file.\r\n",      "Now under Translation.\r\n",
                "Failed to close TRANS_FROM file.\r\n",   "Failed to close TRANS_TO file.\r\n",
                "Transfer succeeded.\r\n"};
    return {dos(sjis("用法: %s [-aAsSzZ] 変換元ファイル名 変換先ファイル名\n")),
            dos(sjis("入力ファイルのオープンに失敗しました。\n")),
            dos(sjis("出力ファイルのオープンに失敗しました。\n")),
            dos(sjis("変換しています。\n")),
            dos(sjis("入力ファイルのクローズに失敗しました。\n")),
            dos(sjis("出力ファイルのクローズに失敗しました。\n")),
            dos(sjis("変換終了。\n"))};
}

inline std::string usage_for(const messages& m, const std::string& name) {
    std::string u = m.usage;
    u.replace(u.find("%s"), 2, name);
    return u;
}

struct result {
    int status;
    std::string out;
    std::string err;
};

inline std::string read_file(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

inline void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    f << bytes;
}

class ProgramTest : public ::testing::TestWithParam<program> {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/morvek-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        msg = messages_of(GetParam());
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    fs::path at(const std::string& name) const { return dir / name; }

    // Runs the program in the test folder with argv[0] as given.
    result run(const std::vector<std::string>& words, const std::string& argv0 = "") const {
        fs::path out_path = dir / ".stdout", err_path = dir / ".stderr";
        pid_t pid = fork();
        if (pid == 0) {
            if (chdir(dir.c_str()) != 0) _exit(127);
            int in = open("/dev/null", O_RDONLY);
            int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(in, 0);
            dup2(out, 1);
            dup2(err, 2);
            std::vector<char*> argv;
            std::string name = argv0.empty() ? GetParam().path : argv0;
            argv.push_back(name.data());
            std::vector<std::string> copy = words;
            for (std::string& w : copy) argv.push_back(w.data());
            argv.push_back(nullptr);
            execv(GetParam().path, argv.data());
            _exit(127);
        }
        int status = 0;
        waitpid(pid, &status, 0);
        result r{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
                 read_file(out_path), read_file(err_path)};
        fs::remove(out_path);
        fs::remove(err_path);
        return r;
    }

    // A complete run: status 0, both messages, nothing on standard error.
    void expect_success(const result& r) const {
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(hex(r.out), hex(msg.progress + msg.success));
        EXPECT_EQ(r.err, "");
    }

    // A failure through myexit: the message, then an empty line, status 1.
    void expect_failure(const result& r, const std::string& before, const std::string& message) const {
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(hex(r.out), hex(before + message + "\r\n"));
        EXPECT_EQ(r.err, "");
    }

    fs::path dir;
    messages msg;
};

