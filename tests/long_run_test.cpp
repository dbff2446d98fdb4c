// Kana runs far longer than a piece come out whole, in every style and both
// encodings: a run's last letters stay in reach of its next kana when a
// piece's output is handed out. Prefixes of 0 to 9 ん shift where the pieces
// end, so that rewrites fall on their edge.
#include <gtest/gtest.h>

#include <string>

#include "tests/support.h"

namespace morvek {
namespace {

struct pattern {
    const char* unit;  // one repetition of the input
    const char* romaji;  // its letters within a long run
};

constexpr pattern PATTERNS[] = {
    {"かきくけこ", "KAKIKUKEKO"},
    {"っか", "KKA"},
    {"っし", "SSHI"},
    {"きゃ", "KYA"},
    {"っきゃ", "KKYA"},
    {"ちぇっつ", "CHETTSU"},
    {"ふぁいる", "FAIRU"},
    {"っ", "XTSU"},
    {"とぅ", "TU"},
};

constexpr letter_style ALL_STYLES[] = {STYLE_UPPER,      STYLE_LOWER,      STYLE_CAPITAL,
                                       STYLE_WIDE_LOWER, STYLE_WIDE_UPPER, STYLE_WIDE_CAPITAL};

TEST(LongRuns, OutputFollowsThePattern) {
    for (int encoding : {MORVEK_SHIFT_JIS, MORVEK_UTF8}) {
        auto text = [encoding](const char* utf8) { return encoding == MORVEK_UTF8 ? std::string(utf8) : sjis(utf8); };
        for (const pattern& p : PATTERNS) {
            const std::string unit = text(p.unit);
            for (int prefix = 0; prefix < 10; ++prefix) {
                std::string in, upper;
                for (int i = 0; i < prefix; ++i) {
                    in += text("ん");
                    upper += 'N';
                }
                while (upper.size() < 6000) {
                    in += unit;
                    upper += p.romaji;
                }
                // A consonant at the end consumes a trailing placeholder.
                in += text("か");
                if (upper.size() >= 4 && upper.compare(upper.size() - 4, 4, "XTSU") == 0)
                    upper.replace(upper.size() - 4, 4, "KKA");
                else
                    upper += "KA";
                const std::string framed = "<" + in + ">";
                for (letter_style style : ALL_STYLES) {
                    const options o{style, encoding, MORVEK_DOS_TEXT};
                    std::string want = styled(upper, style, encoding);
                    want.insert(want.begin(), '<');
                    want += '>';
                    for_each_implementation([&](const char* implementation) {
                        SCOPED_TRACE(std::string(implementation) + ", " + p.unit + " after " + std::to_string(prefix) +
                                     " N, style " + std::to_string(style) + ", encoding " + std::to_string(encoding));
                        ASSERT_EQ(convert(framed, o), want);
                        ASSERT_EQ(convert_in_pieces(framed, o, 0, 999), want) << "999-byte pieces";
                        ASSERT_EQ(convert_in_pieces(framed, o, 0, 1000 + prefix, 0), want) << "pieces of the bound";
                    });
                }
            }
        }
    }
}

TEST(LongRuns, TwoLongRunsAreCapitalisedApart) {
    std::string in, upper;
    for (int i = 0; i < 3000; ++i) {
        in += sjis("か");
        upper += "KA";
    }
    std::string want = styled(upper, STYLE_CAPITAL);
    const options capital{STYLE_CAPITAL};
    std::string katakana;
    for (int i = 0; i < 3000; ++i) katakana += sjis("カ");
    for_each_implementation([&](const char* implementation) {
        EXPECT_EQ(convert(in + " " + in, capital), want + " " + want) << implementation;
        EXPECT_EQ(convert_in_pieces(in + " " + in, capital, 0, 1025, 0), want + " " + want) << implementation;
        EXPECT_EQ(convert(in + katakana, {STYLE_WIDE_CAPITAL}),
                  styled(upper, STYLE_WIDE_CAPITAL) + styled(upper, STYLE_WIDE_CAPITAL))
            << implementation;
    });
}

}  // namespace
}  // namespace morvek
