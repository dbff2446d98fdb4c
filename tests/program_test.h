// Running both programs from the tests: a temporary folder per test, the
// exact bytes of standard output and standard error, and the messages of
// each catalogue as they reach the console.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/process.h"
#include "tests/support.h"

namespace morvek {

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
        dir = make_scratch_folder();
        msg = messages_of(GetParam());
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    fs::path at(const std::string& name) const { return dir / utf8_path(name); }

    // Runs the program in the test folder with argv[0] as given.
    result run(const std::vector<std::string>& words, const std::string& argv0 = "") const {
        return run_program(GetParam().path, dir, argv0.empty() ? GetParam().path : argv0, words);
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

}  // namespace morvek
