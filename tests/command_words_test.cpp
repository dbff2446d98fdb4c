// The start-up's command words: the splitter and the matcher as tables on
// every host, then the Windows programs given whole command lines. On Linux
// the shell makes the words, and the programs take an "@" word as a name.
#include "platform/command_words.h"

#include "tests/program_test.h"

namespace {

std::string shown(const std::vector<command_word>& words) {
    std::string s;
    for (const command_word& w : words) {
        s += "[" + w.text + "]";
        if (w.response) s += "@";
        if (w.wildcard) s += "*";
    }
    return s;
}

TEST(SplitWords, BlanksQuotesAndFlags) {
    // Each word shows as [text], then @ for a response file and * for a pattern.
    const struct {
        const char* line;
        const char* want;
    } cases[] = {
        // blanks
        {"", ""},
        {"  a  b\tc ", "[a][b][c]"},
        {"a\r\nb\nc", "[a][b][c]"},
        // quotes group and go; either kind holds the other; no escapes
        {"\"a b\" 'c d'", "[a b][c d]"},
        {"ab\"c d\"e", "[abc de]"},
        {"\"it's\" 'say \"hi\"'", "[it's][say \"hi\"]"},
        {"\"\" x ''", "[][x][]"},
        {"C:\\dir\\\"x y\"", "[C:\\dir\\x y]"},
        {"\"C:\\dir\\\" next", "[C:\\dir\\][next]"},
        // a quote left open closes at the end of its line
        {"\"open quote", "[open quote]"},
        {"\"a\r\nb\" c", "[a][b c]"},
        // response files: an unquoted @ first
        {"@list", "[@list]@"},
        {"@\"my list\" a@b \"@x\" '@'y", "[@my list]@[a@b][@x][@y]"},
        // patterns: an unquoted *, ? or [
        {"*.txt b?.txt [ab].txt x[", "[*.txt]*[b?.txt]*[[ab].txt]*[x[]*"},
        {"\"*.txt\" 'b?' \"a b\"*", "[*.txt][b?][a b*]*"},
        {"@*.rsp", "[@*.rsp]@*"},
    };
    for (const auto& c : cases) EXPECT_EQ(shown(split_words(c.line)), c.want) << c.line;
}

TEST(SplitWords, QuotedWildcardsStayLiteralInThePattern) {
    const std::vector<command_word> w = split_words("\"a*\"?[\"[\"]");
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].text, "a*?[[]");
    EXPECT_EQ(w[0].pattern, "a[*]?[[[]]");
    EXPECT_TRUE(matches_pattern(w[0].pattern, "a*x[]"));
    EXPECT_FALSE(matches_pattern(w[0].pattern, "ab x[]"));
}

TEST(MatchesPattern, Cases) {
    const struct {
        const char* pattern;
        const char* name;
        bool want;
    } cases[] = {
        {"*", "abc", true},
        {"b?.txt", "b1.txt", true},
        {"b?.txt", "b10.txt", false},
        {"b?.txt", "b.txt", false},
        {"*a*b", "xaxxb", true},
        {"*a*b", "xaxxbc", false},
        {"a*b*c", "abbbc", true},
        {"*.txt", ".hidden.txt", true},
        // sets and ranges; a [ without its ] is itself
        {"[a-c]x", "bx", true},
        {"[a-c]x", "dx", false},
        {"[!a-c]x", "bx", false},
        {"[!a-c]x", "dx", true},
        {"[]a]", "]", true},
        {"[*].txt", "*.txt", true},
        {"[*].txt", "a.txt", false},
        {"x[", "x[", true},
        {"x[", "xa", false},
        // case is ignored
        {"*.TXT", "a.txt", true},
        {"[A-C]*", "bz", true},
        {"\xC3\x89T\xC3\x89.txt", "\xC3\xA9t\xC3\xA9.txt", true},  // ÉTÉ, été
        {"\xEF\xBC\xA1*", "\xEF\xBD\x81\xEF\xBD\x82", true},         // Ａ*, ａｂ
        // one character is one code point, not one byte
        {"?.txt", "\xE3\x81\x8B.txt", true},   // か.txt
        {"??.txt", "\xE3\x81\x8B.txt", false},
        {"*\xE3\x81\x8B*", "\xE3\x81\x82\xE3\x81\x8B\xE3\x81\x95", true},  // *か*, あかさ
    };
    for (const auto& c : cases) EXPECT_EQ(matches_pattern(c.pattern, c.name), c.want) << c.pattern << " ~ " << c.name;
}

TEST(MatchingNames, SortedWithoutRegardToCase) {
    const std::vector<std::string> names = {"b2.txt", "B1.txt", "b10.txt", "a.txt", ".", "..",
                                            "a.TXT",  "A.txt",  "\xE3\x81\x8B", "\xE3\x81\x82"};
    EXPECT_EQ(matching_names("b*", names), (std::vector<std::string>{"B1.txt", "b10.txt", "b2.txt"}));
    EXPECT_EQ(matching_names("a.*", names), (std::vector<std::string>{"A.txt", "a.TXT", "a.txt"}));
    EXPECT_EQ(matching_names("?", names), (std::vector<std::string>{"\xE3\x81\x82", "\xE3\x81\x8B"}));
    EXPECT_EQ(matching_names("*", {".", ".."}), std::vector<std::string>{});
}

TEST(FolderLength, Cases) {
    const struct {
        const char* path;
        std::size_t want;
    } cases[] = {
        {"b?.txt", 0}, {"sub\\b?.txt", 4}, {"a/b/*", 4}, {"C:*.txt", 2}, {"C:\\x\\*.txt", 5}, {"\\\\srv\\s\\*", 8},
    };
    for (const auto& c : cases) EXPECT_EQ(folder_length(c.path), c.want) << c.path;
}

#ifdef _WIN32

class WindowsStartUp : public ProgramTest {
protected:
    result typed(const std::string& text) const { return run_command_line(GetParam().path, dir, text); }
};

TEST_P(WindowsStartUp, QuotesGroupWords) {
    write_file(at("my file.txt"), sjis("かな"));
    expect_success(typed("-a \"my file.txt\" 'out put.txt'"));
    EXPECT_EQ(read_file(at("out put.txt")), "kana");
    expect_success(typed("my\" \"file.txt o\"u\"t"));
    EXPECT_EQ(read_file(at("out")), "KANA");
    // An empty quoted word is a word: three words, and "" is no option.
    const result r = typed("\"\" \"my file.txt\" out2");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(hex(r.err), hex(usage_for(msg, "morvek")));
    EXPECT_FALSE(fs::exists(at("out2")));
}

TEST_P(WindowsStartUp, ResponseFiles) {
    write_file(at("my file.txt"), sjis("かな"));
    write_file(at("list.rsp"), "-s\r\n\"my file.txt\"\r\n  out.txt\r\n");
    expect_success(typed("@list.rsp"));
    EXPECT_EQ(read_file(at("out.txt")), "Kana");
    // Words around it, and a response file that names another.
    write_file(at("names.rsp"), "\"my file.txt\" @more.rsp");
    write_file(at("more.rsp"), "out2.txt");
    expect_success(typed("-a @names.rsp"));
    EXPECT_EQ(read_file(at("out2.txt")), "kana");
    // One that names itself ends: the last @ word stays as typed, a name.
    write_file(at("self.rsp"), "@self.rsp");
    expect_failure(typed("@self.rsp out3.txt"), "", msg.open_input_failed);
    EXPECT_FALSE(fs::exists(at("out3.txt")));
    // In UTF-16 with its mark, and in Shift-JIS, with a Japanese name.
    write_file(at("かな.txt"), sjis("かな"));
    write_file(at("utf16.rsp"), std::string("\xFF\xFE\x4B\x30\x6A\x30.\0t\0x\0t\0 \0o\0\x34\0", 20));
    expect_success(typed("@utf16.rsp"));
    EXPECT_EQ(read_file(at("o4")), "KANA");
    write_file(at("sjis.rsp"), sjis("かな.txt o5"));
    expect_success(typed("@sjis.rsp"));
    EXPECT_EQ(read_file(at("o5")), "KANA");
}

TEST_P(WindowsStartUp, ResponseFileThatCannotBeOpenedIsAName) {
    write_file(at("out"), "keep");
    expect_failure(typed("@missing.rsp out"), "", msg.open_input_failed);
    EXPECT_EQ(read_file(at("out")), "keep");
    // Quoted, the @ is part of a name.
    write_file(at("@in"), sjis("か"));
    expect_success(typed("\"@in\" out"));
    EXPECT_EQ(read_file(at("out")), "KA");
}

TEST_P(WindowsStartUp, WildcardWords) {
    write_file(at("a1.txt"), sjis("か"));
    // One match acts as its name.
    expect_success(typed("a*.txt out"));
    EXPECT_EQ(read_file(at("out")), "KA");
    // Two, in sorted order: the first is converted into the second.
    write_file(at("b2.txt"), "old");
    write_file(at("B1.txt"), sjis("きゃく"));
    expect_success(typed("-s b?.txt"));
    EXPECT_EQ(read_file(at("b2.txt")), "Kyaku");
    // Too many words for the usage.
    result r = typed("b?.txt out2");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(hex(r.err), hex(usage_for(msg, "morvek")));
    EXPECT_FALSE(fs::exists(at("out2")));
    // None: the pattern stays as typed, and no file has that name.
    expect_failure(typed("z*.txt out3"), "", msg.open_input_failed);
    EXPECT_FALSE(fs::exists(at("out3")));
    // Quoted, it is no pattern.
    expect_failure(typed("\"a?.txt\" out4"), "", msg.open_input_failed);
    // In a folder, the folder stays in front.
    fs::create_directory(at("sub"));
    write_file(at("sub/c1.txt"), sjis("く"));
    expect_success(typed("sub\\c?.txt out5"));
    EXPECT_EQ(read_file(at("out5")), "KU");
}

TEST_P(WindowsStartUp, JapaneseFileNames) {
    write_file(at("かな.txt"), sjis("ひらがな"));
    expect_success(typed("-s かな.txt 出力.txt"));
    EXPECT_EQ(read_file(at("出力.txt")), "Hiragana");
    expect_success(typed("か?.txt \"ローマ字 出力.txt\""));
    EXPECT_EQ(read_file(at("ローマ字 出力.txt")), "HIRAGANA");
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, WindowsStartUp, ::testing::ValuesIn(PROGRAMS),
                         [](const auto& info) { return std::string(info.param.name); });

#else

using StartUp = ProgramTest;

TEST_P(StartUp, AnAtWordIsAName) {
    // The shell has made the words; the program expands nothing.
    write_file(at("@list"), sjis("かな"));
    write_file(at("b*"), sjis("き"));
    expect_success(run({"@list", "out"}));
    EXPECT_EQ(read_file(at("out")), "KANA");
    expect_success(run({"b*", "out"}));
    EXPECT_EQ(read_file(at("out")), "KI");
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, StartUp, ::testing::ValuesIn(PROGRAMS),
                         [](const auto& info) { return std::string(info.param.name); });

#endif

}  // namespace
