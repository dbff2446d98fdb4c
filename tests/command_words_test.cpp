// The start-up's command words: the splitter and the matcher as tables on
// every host, then the Windows programs given whole command lines. On Linux
// the shell makes the words, and the programs take an "@" word as a name.
#include "platform/command_words.h"

#include "tests/program_test.h"

namespace morvek {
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
    EXPECT_EQ(shown(split_words(std::string_view("a\0b", 3))), "[a][b]");
}

// The folder part is a folder name as typed, quotes removed; only an
// unquoted * or ? or a whole set there makes the word match nothing.
TEST(SplitWords, FolderAndNameApart) {
    const struct {
        const char* line;
        const char* folder;
        const char* pattern;
        bool folder_wildcard;
    } cases[] = {
        {"*.txt", "", "*.txt", false},
        {"\"[x]\"\\*.txt", "[x]\\", "*.txt", false},
        {"\"Photos [old]\"\\a?.txt", "Photos [old]\\", "a?.txt", false},
        {"a[b\\*.txt", "a[b\\", "*.txt", false},
        {"\"a[b\"\\*.txt", "a[b\\", "*.txt", false},
        {"[x]\\*.txt", "[x]\\", "*.txt", true},
        {"d*\\a.txt", "d*\\", "a.txt", true},
        {"C:\\\"my*dir\"\\*", "C:\\my*dir\\", "*", false},
        // quoted wildcards: sets of their own, but members within a set
        {"x\"*\"?", "", "x[*]?", false},
        {"[a\"*\"].txt", "", "[a*].txt", false},
        {"\"[\"a].txt", "", "[[]a].txt", false},
    };
    for (const auto& c : cases) {
        const std::vector<command_word> w = split_words(c.line);
        ASSERT_EQ(w.size(), 1u) << c.line;
        EXPECT_EQ(w[0].folder, c.folder) << c.line;
        EXPECT_EQ(w[0].pattern, c.pattern) << c.line;
        EXPECT_EQ(w[0].folder_wildcard, c.folder_wildcard) << c.line;
    }
    EXPECT_TRUE(matches_pattern("[a*].txt", "a.txt"));
    EXPECT_TRUE(matches_pattern("[a*].txt", "*.txt"));
    EXPECT_FALSE(matches_pattern("[a*].txt", "a].txt"));
}

TEST(SplitWords, QuotedWildcardsStayLiteralInThePattern) {
    // a*, quoted; ?, unquoted; a set of a quoted [.
    const std::vector<command_word> w = split_words("\"a*\"?[\"[\"]");
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].text, "a*?[[]");
    EXPECT_EQ(w[0].pattern, "a[*]?[[]");
    EXPECT_TRUE(matches_pattern(w[0].pattern, "a*x["));
    EXPECT_FALSE(matches_pattern(w[0].pattern, "abx["));
    EXPECT_FALSE(matches_pattern(w[0].pattern, "a*x[]"));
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
        {"[^a-c]x", "bx", false},
        {"[^a-c]x", "dx", true},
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
        // ...as Windows ignores it: by the simple upper-case mapping
        {"\xCE\xAC*.txt", "\xCE\x86\xCE\xBB\xCF\x86\xCE\xB1.txt", true},  // ά*.txt, Άλφα.txt
        {"\xCF\x8A", "\xCE\xAA", true},                              // ϊ, Ϊ
#ifndef _WIN32
        // (Windows' own, which the Windows build takes, as wine has it, lacks this one.)
        {"\xCF\x82", "\xCE\xA3", true},                              // ς, Σ
#endif
        {"\xD2\x91", "\xD2\x90", true},                              // ґ, Ґ
        {"\xC5\x82*", "\xC5\x81\xC3\xB3" "d\xC5\xBA", true},          // ł*, Łódź
        {"\xC3\x9F", "SS", false},                                     // ß is one letter
        // one character is one code point, not one byte
        {"?.txt", "\xE3\x81\x8B.txt", true},   // か.txt
        {"??.txt", "\xE3\x81\x8B.txt", false},
        {"*\xE3\x81\x8B*", "\xE3\x81\x82\xE3\x81\x8B\xE3\x81\x95", true},  // *か*, あかさ
    };
    for (const auto& c : cases) EXPECT_EQ(matches_pattern(c.pattern, c.name), c.want) << c.pattern << " ~ " << c.name;
}

// As Windows lists them: by the upper-case form, ties by the name itself.
TEST(MatchingNames, SortedAsWindowsListsThem) {
    const std::vector<std::string> names = {"b2.txt", "B1.txt", "b10.txt", "a.txt", ".", "..",
                                            "a.TXT",  "A.txt",  "\xE3\x81\x8B", "\xE3\x81\x82"};
    EXPECT_EQ(matching_names("b*", names), (std::vector<std::string>{"B1.txt", "b10.txt", "b2.txt"}));
    EXPECT_EQ(matching_names("a.*", names), (std::vector<std::string>{"A.txt", "a.TXT", "a.txt"}));
    EXPECT_EQ(matching_names("?", names), (std::vector<std::string>{"\xE3\x81\x82", "\xE3\x81\x8B"}));
    EXPECT_EQ(matching_names("*", {".", ".."}), std::vector<std::string>{});
    // A before _ in upper case, where a after _ in lower case.
    EXPECT_EQ(matching_names("b?.txt", {"b_.txt", "ba.txt"}), (std::vector<std::string>{"ba.txt", "b_.txt"}));
    EXPECT_EQ(matching_names("*", {"[", "z", "Z", "{"}), (std::vector<std::string>{"Z", "z", "[", "{"}));
}

// The table of the hosts but Windows, which has its own.
#ifndef _WIN32
TEST(NameUpper, TheSimpleMapping) {
    const struct {
        char32_t c, upper;
    } cases[] = {
        {U'a', U'A'}, {U'A', U'A'}, {U'_', U'_'}, {U'\u00E9', U'\u00C9'}, {U'\u00FF', U'\u0178'},
        {U'\u00DF', U'\u00DF'},  // ß has no single upper-case letter
        {U'\u03C2', U'\u03A3'}, {U'\u03CA', U'\u03AA'}, {U'\u0491', U'\u0490'}, {U'\u0142', U'\u0141'},
        {U'\u1F80', U'\u1F88'}, {U'\uFF41', U'\uFF21'}, {U'\u3042', U'\u3042'},
        {U'\U0001F600', U'\U0001F600'}, {U'\U00010428', U'\U00010428'},  // beyond the plane, as Windows
    };
    for (const auto& c : cases) EXPECT_EQ(name_upper(c.c), c.upper) << static_cast<unsigned>(c.c);
}
#endif

TEST(FolderLength, Cases) {
    const struct {
        const char* path;
        std::size_t want;
    } cases[] = {
        {"b?.txt", 0}, {"sub\\b?.txt", 4}, {"a/b/*", 4}, {"C:*.txt", 2}, {"C:\\x\\*.txt", 5}, {"\\\\srv\\s\\*", 8},
    };
    for (const auto& c : cases) EXPECT_EQ(folder_length(c.path), c.want) << c.path;
}

// As the C runtime takes the first word: to a blank outside quotes.
TEST(ProgramNameOf, Cases) {
    const struct {
        const char* line;
        const char* name;
        std::size_t rest;
    } cases[] = {
        {"morvek in out", "morvek", 6},
        {"\"C:\\a b\\morvek.exe\" in out", "C:\\a b\\morvek.exe", 19},
        {"\"C:\\a b\"c.exe in out", "C:\\a bc.exe", 13},
        {"a\"b c\"d\te", "ab cd", 7},
        {"\"no end", "no end", 7},
        {"C:\\x\\", "C:\\x\\", 5},
        {"", "", 0},
    };
    for (const auto& c : cases) {
        std::size_t rest = 99;
        EXPECT_EQ(program_name_of(c.line, &rest), c.name) << c.line;
        EXPECT_EQ(rest, c.rest) << c.line;
    }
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

// Folders whose names hold [, reached through quotes or as they stand; a
// quoted wildcard within a set is one of it.
TEST_P(WindowsStartUp, WildcardsAfterFoldersWithBrackets) {
    fs::create_directory(at("[x]"));
    write_file(at("[x]/in.txt"), sjis("か"));
    expect_success(typed("-s \"[x]\"\\*.txt out1.txt"));
    EXPECT_EQ(read_file(at("out1.txt")), "Ka");
    fs::create_directory(at("a[b"));
    write_file(at("a[b/in.txt"), sjis("き"));
    expect_success(typed("a[b\\*.txt out2.txt"));
    EXPECT_EQ(read_file(at("out2.txt")), "KI");
    expect_success(typed("\"a[b\"\\*.txt out3.txt"));
    EXPECT_EQ(read_file(at("out3.txt")), "KI");
    fs::create_directory(at("Photos [old]"));
    write_file(at("Photos [old]/k.txt"), sjis("く"));
    expect_success(typed("\"Photos [old]\"\\?.txt out4.txt"));
    EXPECT_EQ(read_file(at("out4.txt")), "KU");
    // Unquoted, [x] in the folder part is a set: it matches nothing.
    expect_failure(typed("[x]\\*.txt out5.txt"), "", msg.open_input_failed);
    // [a"*"] is the set of a and *.
    write_file(at("a.txt"), sjis("け"));
    write_file(at("a].txt"), "no");
    expect_success(typed("[b\"*\"a].txt out6.txt"));
    EXPECT_EQ(read_file(at("out6.txt")), "KE");
}

// In the order that dir shows: ba.txt before b_.txt.
TEST_P(WindowsStartUp, WildcardWordsInWindowsOrder) {
    write_file(at("ba.txt"), sjis("か"));
    write_file(at("b_.txt"), "old");
    expect_success(typed("-s b?.txt"));
    EXPECT_EQ(read_file(at("b_.txt")), "Ka");
    EXPECT_EQ(read_file(at("ba.txt")), sjis("か"));
}

// Case is ignored as Windows ignores it in names, beyond ASCII too.
TEST_P(WindowsStartUp, CaseAsWindowsNamesIgnoreIt) {
    write_file(at("Άλφα.txt"), sjis("か"));
    expect_success(typed("ά*.txt out1.txt"));
    EXPECT_EQ(read_file(at("out1.txt")), "KA");
    write_file(at("Ґрунт.txt"), sjis("き"));
    expect_success(typed("ґ*.txt out2.txt"));
    EXPECT_EQ(read_file(at("out2.txt")), "KI");
    write_file(at("Łódź.txt"), sjis("く"));
    expect_success(typed("ł?dź.txt out3.txt"));
    EXPECT_EQ(read_file(at("out3.txt")), "KU");
}

// Any set of response files ends soon: none is read again inside itself,
// and so many files and words in all.
TEST_P(WindowsStartUp, ResponseFilesThatNameThemselvesEnd) {
    write_file(at("s"), "@s @s");
    // s's own "@s" words stay as typed: the names "@s" and "@s".
    expect_failure(typed("@s"), "", msg.open_input_failed);
    write_file(at("t"), "@t @t @t");
    result r = typed("@t");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(hex(r.err), hex(usage_for(msg, "morvek")));
    // Each names the next twice, 20 deep: a million words unbounded.
    for (int i = 0; i < 20; ++i)
        write_file(at("r" + std::to_string(i)), std::string("@r").append(std::to_string(i + 1)).append(" @r").append(std::to_string(i + 1)));
    write_file(at("r20"), "w");
    r = typed("@r0");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(hex(r.err), hex(usage_for(msg, "morvek")));
}

TEST_P(WindowsStartUp, ResponseFilesInUtf16BothWaysAndWithNul) {
    write_file(at("かな.txt"), sjis("かな"));
    // かな.txt o1, big-endian with its mark.
    write_file(at("be.rsp"), std::string("\xFE\xFF\x30\x4B\x30\x6A\0.\0t\0x\0t\0 \0o\0\x31", 20));
    expect_success(typed("@be.rsp"));
    EXPECT_EQ(read_file(at("o1")), "KANA");
    // A NUL is a blank.
    write_file(at("zero.rsp"), std::string("-a\0\xE3\x81\x8B\xE3\x81\xAA.txt\0o2", 17));
    expect_success(typed("@zero.rsp"));
    EXPECT_EQ(read_file(at("o2")), "kana");
}

// The usage text names the program in code page 932: one ? for each
// character that it lacks, no best-fit stand-ins.
TEST_P(WindowsStartUp, ProgramNameWithoutBestFit) {
    for (const auto& [file, shown] : {std::pair<std::string, std::string>{"é.exe", "?.exe"}, {"ÿ.exe", "?.exe"},
                                      {"😀x.exe", "?x.exe"}, {"かな.exe", sjis("かな") + ".exe"}}) {
        fs::copy_file(GetParam().path, at(file));
        const result r = run({}, utf8_of(at(file)));
        EXPECT_EQ(r.status, 1) << file;
        EXPECT_EQ(hex(r.err), hex(usage_for(msg, utf8_of(dir) + "\\" + shown))) << file;
    }
}

// The program's name runs, as the C runtime takes it, to a blank outside
// quotes: no stray word after its closing quote.
TEST_P(WindowsStartUp, ProgramNameToTheFirstBlank) {
    write_file(at("in"), sjis("か"));
    const std::string path = GetParam().path;
    const std::size_t cut = path.find_last_of("\\/") + 1;
    std::string line = "\"";
    line.append(path, 0, cut).append("\"").append(path, cut).append(" in out");
    expect_success(run_command_line(path, dir, line, true));
    EXPECT_EQ(read_file(at("out")), "KA");
}

// A path of 300 characters, relative and absolute.
TEST_P(WindowsStartUp, LongPaths) {
    std::string relative;
    while (relative.size() < 300) relative += std::string(40, 'd') + "\\";
    const std::wstring deep = L"\\\\?\\" + dir.wstring() + L"\\" + utf8_path(relative).wstring();
    ASSERT_TRUE(fs::create_directories(fs::path(deep)));
    write_file(fs::path(deep + L"in.txt"), sjis("かな"));
    expect_success(typed(relative + "in.txt " + relative + "out.txt"));
    EXPECT_EQ(read_file(fs::path(deep + L"out.txt")), "KANA");
    const std::string absolute = utf8_of(dir) + "\\" + relative;
    expect_success(typed("-a \"" + absolute + "in.txt\" \"" + absolute + "out2.txt\""));
    EXPECT_EQ(read_file(fs::path(deep + L"out2.txt")), "kana");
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
}  // namespace morvek
