// Both programs end to end: exit status, the exact bytes of standard output
// and standard error, and which files are created, filled or left alone.
#include "tests/program_test.h"

namespace morvek {
namespace {

using Frontend = ProgramTest;

// The input exists, so a status of 1 can only come from the words themselves.
TEST_P(Frontend, WrongWordsGiveTheUsage) {
    write_file(at("in"), "a");
    // Four words fail even when the first is a good option, and with three the option must come
    // first, so "in", "-a", "out" fails too.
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
    // The cases share one directory, so an output file made by one would fail the later ones as
    // well.
    for (const auto& words : cases) {
        std::string shown;
        // The brackets keep an empty word visible in a failure message, as [][in][out].
        for (const std::string& w : words) shown += "[" + w + "]";
        result r = run(words);
        EXPECT_EQ(r.status, 1) << shown;
        EXPECT_EQ(r.out, "") << shown;
        EXPECT_EQ(hex(r.err), hex(usage_for(msg, GetParam().path))) << shown;
        EXPECT_FALSE(fs::exists(at("out"))) << shown;
        EXPECT_FALSE(fs::exists(at("y"))) << shown;
    }
}

// Used as a format, this name would lose one % of its %%, and %s and %n would look for arguments
// that were never passed.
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
        // Without an option the program gets just two words, which must give the same result as
        // -A.
        if (c.option != nullptr) words.insert(words.begin(), c.option);
        expect_success(run(words));
        EXPECT_EQ(hex(read_file(at("out"))), hex(dos(sjis(c.want)))) << (c.option ? c.option : "none");
    }
}

// Had -a been taken as the option, the result would be "kana" in small letters or the usage.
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

// The old content is the longer one on purpose: written over without truncation, the file would
// read "abmuch longer old content".
TEST_P(Frontend, ExistingOutputIsReplaced) {
    write_file(at("in"), "ab");
    write_file(at("out"), "a much longer old content");
    expect_success(run({"in", "out"}));
    EXPECT_EQ(read_file(at("out")), "ab");
}

// One rule explains these cases: \r is dropped and the byte after it taken literally, \n is
// written as \r\n, and a \x1a not preceded by \r ends the input. So in a\r\r\nb the second \r
// survives. The literals are split after \x1a because the escape would otherwise swallow the hex
// digits that follow.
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

// The input must be opened before the output is created or truncated, or "keep" would be lost.
TEST_P(Frontend, MissingInputLeavesOutputAlone) {
    write_file(at("out"), "keep");
    expect_failure(run({"missing", "out"}), "", msg.open_input_failed);
    EXPECT_EQ(read_file(at("out")), "keep");
    expect_failure(run({"missing", "new"}), "", msg.open_input_failed);
    EXPECT_FALSE(fs::exists(at("new")));
}

TEST_P(Frontend, ConvertsTheExample) {
    expect_success(run({EXAMPLES_DIR "/sample.txt", "out"}));
    EXPECT_EQ(hex(read_file(at("out"))), hex(read_file(EXAMPLES_DIR "/sample.expected.txt")));
}

// The name becomes part of the test name, so each program needs a distinct one of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(BothPrograms, Frontend, ::testing::ValuesIn(PROGRAMS),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace morvek
