// Kana runs far longer than an output block come out whole, in every style:
// a run's last letters stay in reach of its next kana when the block is
// written out. Prefixes of 0 to 9 ん shift where the block fills, so that
// rewrites fall on its edge.
#include <gtest/gtest.h>

#include <string>

#include "tests/support.h"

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
    for (const pattern& p : PATTERNS) {
        const std::string unit = sjis(p.unit);
        for (int prefix = 0; prefix < 10; ++prefix) {
            std::string in, upper;
            for (int i = 0; i < prefix; ++i) {
                in += sjis("ん");
                upper += 'N';
            }
            while (upper.size() < 6000) {
                in += unit;
                upper += p.romaji;
            }
            // A consonant at the end consumes a trailing placeholder.
            in += sjis("か");
            if (upper.size() >= 4 && upper.compare(upper.size() - 4, 4, "XTSU") == 0)
                upper.replace(upper.size() - 4, 4, "KKA");
            else
                upper += "KA";
            const std::string framed = "<" + in + ">";
            for (letter_style style : ALL_STYLES) {
                std::string want = styled(upper, style);
                want.insert(want.begin(), '<');
                want += '>';
                std::string got = convert(framed, style);
                ASSERT_EQ(got, want) << p.unit << " after " << prefix << " N, style " << style;
                ASSERT_EQ(convert(framed, style, 0, 999), want) << "999-byte refills";
                ASSERT_EQ(convert(framed, style, 0, 0, 4096 + prefix), want) << "small output blocks";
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
    EXPECT_EQ(convert(in + " " + in, STYLE_CAPITAL), want + " " + want);
    EXPECT_EQ(convert(in + " " + in, STYLE_CAPITAL, 0, 0, 4100), want + " " + want);
    std::string katakana;
    for (int i = 0; i < 3000; ++i) katakana += sjis("カ");
    EXPECT_EQ(convert(in + katakana, STYLE_WIDE_CAPITAL),
              styled(upper, STYLE_WIDE_CAPITAL) + styled(upper, STYLE_WIDE_CAPITAL));
}

}  // namespace
