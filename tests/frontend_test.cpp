// Both programs end to end: exit status, the exact bytes of standard output
// and standard error, and which files are created, filled or left alone.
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

namespace {

namespace fs = std::filesystem;

struct program {
    const char* name;
    const char* path;
    bool japanese;
};

const program PROGRAMS[] = {
    {"morvek", MORVEK_PATH, false},
    {"morvekj", MORVEKJ_PATH, true},
};

struct messages {
    std::string usage;  // still holding %s
    std::string open_input_failed, open_output_failed, progress;
    std::string close_input_failed, close_output_failed, success;
};

// Every LF of a message reaches the console as CR LF.
std::string dos(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

messages messages_of(const program& p) {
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

std::string usage_for(const messages& m, const std::string& name) {
    std::string u = m.usage;
    u.replace(u.find("%s"), 2, name);
    return u;
}

struct result {
    int status;
    std::string out;
    std::string err;
};

std::string read_file(const fs::path& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary);
    f << bytes;
}

class Frontend : public ::testing::TestWithParam<program> {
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

TEST_P(Frontend, WrongWordsGiveTheUsage) {
    write_file(at("in"), "a");
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"in"},
        {"in", "out", "x", "y"},
        {"-a", "in", "out", "y"},
        {"-x", "in", "out"},
        {"-B", "in", "out"},
        {"-aa", "in", "out"},
        {"-", "in", "out"},
        {"--a", "in", "out"},
        {"a", "in", "out"},
        {"", "in", "out"},
        {"in", "-a", "out"},
    };
    for (const auto& words : cases) {
        std::string shown;
        for (const std::string& w : words) shown += "[" + w + "]";
        result r = run(words);
        EXPECT_EQ(r.status, 1) << shown;
        EXPECT_EQ(r.out, "") << shown;
        EXPECT_EQ(hex(r.err), hex(usage_for(msg, GetParam().path))) << shown;
        EXPECT_FALSE(fs::exists(at("out"))) << shown;
        EXPECT_FALSE(fs::exists(at("y"))) << shown;
    }
}

TEST_P(Frontend, UsageShowsTheNameAsTyped) {
    // The name is an argument of the format, never the format itself.
    result r = run({}, "./odd%s%n%%name");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(hex(r.err), hex(usage_for(msg, "./odd%s%n%%name")));
}

TEST_P(Frontend, OptionWordsChooseTheStyle) {
    write_file(at("in"), sjis("きゃく。ラーメン\n"));
    const struct {
        const char* option;
        const char* want;
    } cases[] = {
        {nullptr, "KYAKU。RAMEN\n"}, {"-A", "KYAKU。RAMEN\n"},     {"-a", "kyaku。ramen\n"},
        {"-s", "Kyaku。Ramen\n"},    {"-z", "ｋｙａｋｕ。ｒａｍｅｎ\n"}, {"-Z", "ＫＹＡＫＵ。ＲＡＭＥＮ\n"},
        {"-S", "Ｋｙａｋｕ。Ｒａｍｅｎ\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> words = {"in", "out"};
        if (c.option != nullptr) words.insert(words.begin(), c.option);
        expect_success(run(words));
        EXPECT_EQ(hex(read_file(at("out"))), hex(dos(sjis(c.want)))) << (c.option ? c.option : "none");
    }
}

TEST_P(Frontend, TwoWordsAreNeverAnOption) {
    write_file(at("-a"), sjis("かな"));
    expect_success(run({"-a", "out"}));
    EXPECT_EQ(read_file(at("out")), "KANA");
}

TEST_P(Frontend, EmptyInputGivesEmptyOutput) {
    write_file(at("in"), "");
    expect_success(run({"in", "out"}));
    EXPECT_TRUE(fs::exists(at("out")));
    EXPECT_EQ(read_file(at("out")), "");
}

TEST_P(Frontend, ExistingOutputIsReplaced) {
    write_file(at("in"), "ab");
    write_file(at("out"), "a much longer old content");
    expect_success(run({"in", "out"}));
    EXPECT_EQ(read_file(at("out")), "ab");
}

TEST_P(Frontend, LineEndsAndCtrlZ) {
    const struct {
        const char* in;
        const char* want;
    } cases[] = {
        {"a\r\nb", "a\r\nb"}, {"a\nb", "a\r\nb"},         {"a\rb", "ab"},
        {"a\r\r\nb", "a\r\r\nb"}, {"ab\x1a" "cd", "ab"}, {"a\r\x1a" "b", "a\x1a" "b"},
    };
    for (const auto& c : cases) {
        write_file(at("in"), c.in);
        expect_success(run({"in", "out"}));
        EXPECT_EQ(hex(read_file(at("out"))), hex(c.want)) << hex(c.in);
    }
}

TEST_P(Frontend, MissingInputLeavesOutputAlone) {
    write_file(at("out"), "keep");
    expect_failure(run({"missing", "out"}), "", msg.open_input_failed);
    EXPECT_EQ(read_file(at("out")), "keep");
    expect_failure(run({"missing", "new"}), "", msg.open_input_failed);
    EXPECT_FALSE(fs::exists(at("new")));
}

TEST_P(Frontend, DirectoryIsNoInput) {
    fs::create_directory(at("sub"));
    expect_failure(run({"sub", "out"}), "", msg.open_input_failed);
    EXPECT_FALSE(fs::exists(at("out")));
}

TEST_P(Frontend, OutputThatCannotBeCreated) {
    write_file(at("in"), "a");
    fs::create_directory(at("sub"));
    expect_failure(run({"in", "nowhere/out"}), "", msg.open_output_failed);
    expect_failure(run({"in", "sub"}), "", msg.open_output_failed);
    EXPECT_EQ(read_file(at("in")), "a");
}

TEST_P(Frontend, SameFileIsRefused) {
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

TEST_P(Frontend, ReadErrorFailsTheClose) {
    // Its first read fails with EIO.
    expect_failure(run({"/proc/self/mem", "out"}), msg.progress, msg.close_input_failed);
    EXPECT_TRUE(fs::exists(at("out")));
}

TEST_P(Frontend, WriteErrorFailsTheClose) {
    write_file(at("in"), "ab");
    expect_failure(run({"in", "/dev/full"}), msg.progress, msg.close_output_failed);
    // Larger than one block, so that the failure happens while converting.
    write_file(at("big"), std::string(1 << 20, 'x'));
    expect_failure(run({"big", "/dev/full"}), msg.progress, msg.close_output_failed);
}

TEST_P(Frontend, ConvertsTheExample) {
    expect_success(run({EXAMPLES_DIR "/sample.txt", "out"}));
    EXPECT_EQ(hex(read_file(at("out"))), hex(read_file(EXAMPLES_DIR "/sample.expected.txt")));
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, Frontend, ::testing::ValuesIn(PROGRAMS),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
