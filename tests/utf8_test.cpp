// For any text that code page 932 can hold, converting its UTF-8 form gives
// the UTF-8 form of converting its Shift-JIS form: on random text of the
// characters that make the trip, and on real text (Debian's Japanese
// manual pages, where they are installed).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support.h"

namespace morvek {
namespace {

// Both ways, every implementation, all styles, with and without DOS text.
void expect_same_both_ways(const std::string& utf8, const std::string& what) {
    bool ok = false;
    const std::string sjis_form = cp932(utf8, &ok);
    ASSERT_TRUE(ok) << what;
    for (int style = 0; style < 6; ++style)
        for (unsigned flags : {MORVEK_DOS_TEXT, 0u}) {
            const options o_sjis{static_cast<letter_style>(style), MORVEK_SHIFT_JIS, flags};
            const options o_utf8{static_cast<letter_style>(style), MORVEK_UTF8, flags};
            const std::string want = utf8_of_cp932(convert(sjis_form, o_sjis), &ok);
            ASSERT_TRUE(ok) << what;
            for_each_implementation([&](const char* implementation) {
                ASSERT_EQ(convert(utf8, o_utf8), want)
                    << what << ", " << implementation << ", style " << style << ", flags " << flags;
            });
        }
}

TEST(Utf8, AsShiftJisOnRandomText) {
    // Characters that make the trip through code page 932 unchanged.
    std::vector<unsigned> points = {'\n', '\r', '\t', ' ', 'a', 'z', 'A', '0', '~', '\\', 0x3001, 0x3002, 0x300C,
                                    0x300D, 0x30FB, 0x309B, 0x309D, 0x309E, 0x30FD, 0x30FE, 0x30FC, 0xFF76, 0xFF9E,
                                    0x6771, 0x4EAC, 0x5B57, 0xFF21, 0xFF41, 0xFF10, 0x0391, 0x0410, 0x2460};
    for (unsigned p = 0x3041; p <= 0x3093; ++p) points.push_back(p);
    for (unsigned p = 0x30A1; p <= 0x30F6; ++p) points.push_back(p);
    test_random random{99};
    auto next = [&random](unsigned n) { return random_below(&random, n); };
    for (int text = 0; text < 60; ++text) {
        std::string utf8;
        const std::size_t size = 200 + next(3000);
        // Runs of kana of one script, as in real text, and everything else.
        while (utf8.size() < size) {
            if (next(3) == 0) {
                const unsigned first = next(2) ? 0x3041 : 0x30A1, count = first == 0x3041 ? 0x53 : 0x56;
                for (unsigned k = 0, n = 1 + next(14); k < n; ++k) put_utf8(utf8, next(8) ? first + next(count) : 0x30FC);
            } else {
                put_utf8(utf8, points[next(static_cast<unsigned>(points.size()))]);
            }
        }
        expect_same_both_ways(utf8, std::string("random text ") + std::to_string(text));
    }
}

#ifndef _WIN32
// Each page's lines that make the trip through code page 932.
std::string page_text(const std::filesystem::path& page) {
    std::string all;
    if (std::FILE* f = popen(("gzip -dc '" + page.string() + "'").c_str(), "r")) {
        char buf[1 << 16];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) all.append(buf, n);
        pclose(f);
    }
    std::string kept;
    for (std::size_t at = 0; at < all.size();) {
        std::size_t end = all.find('\n', at);
        end = end == std::string::npos ? all.size() : end + 1;
        const std::string line = all.substr(at, end - at);
        bool ok = false, back = false;
        const std::string there = cp932(line, &ok);
        if (ok && line.find('\x1a') == std::string::npos && utf8_of_cp932(there, &back) == line && back) kept += line;
        at = end;
    }
    return kept;
}
#endif

TEST(Utf8, AsShiftJisOnTheManPages) {
#ifdef _WIN32
    GTEST_SKIP() << "the pages are Debian's; the Linux build reads them";
#else
    const std::filesystem::path root = "/usr/share/man/ja";
    if (!std::filesystem::exists(root)) GTEST_SKIP() << "no Japanese manual pages (apt-get install manpages-ja)";
    std::string text;
    std::size_t pages = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        if (entry.path().extension() != ".gz") continue;
        // Every fourth page: about 2.5 MB of text.
        if (pages++ % 4 == 0) text += page_text(entry.path());
    }
    ASSERT_GT(text.size(), 100000u);
    expect_same_both_ways(text, "the man pages");
    // What morvek_output_size says is what the conversion writes.
    for (int style = 0; style < 6; ++style)
        for_each_implementation([&](const char* implementation) {
            const options o{static_cast<letter_style>(style), MORVEK_UTF8, MORVEK_DOS_TEXT};
            EXPECT_EQ(morvek_output_size(text.data(), text.size(), style, MORVEK_UTF8, MORVEK_DOS_TEXT),
                      static_cast<std::ptrdiff_t>(convert(text, o).size()))
                << implementation << ", style " << style;
        });
#endif
}

}  // namespace
}  // namespace morvek
