// The conversion rules as tables of {input, want}. Inputs are written in
// UTF-8 and turned into Shift-JIS, except in the groups of raw bytes. Every
// case is run whole, split at every byte offset, in refills of 1 and 3 bytes,
// and (where it ends on a code boundary) repeated many times.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support.h"

namespace {

struct conversion {
    const char* in;
    const char* want;
};

struct styled_conversion {
    letter_style style;
    const char* in;
    const char* want;
};

// True when the input ends inside a code or on a CR or Ctrl-Z, so that what
// follows it would change its meaning.
bool open_ended(const std::string& in) {
    if (in.find_first_of("\r\x1a") != std::string::npos) return true;
    std::size_t i = 0;
    while (i < in.size()) {
        unsigned char b = static_cast<unsigned char>(in[i]);
        i += ((b >= 0x81 && b <= 0x9F) || b >= 0xE0) ? 2 : 1;
    }
    return i > in.size();
}

void check(const std::string& in, const std::string& want, letter_style style) {
    SCOPED_TRACE("input: " + hex(in));
    std::string got = convert(in, style);
    ASSERT_EQ(hex(got), hex(want));
    for (std::size_t k = 1; k < in.size(); ++k)
        ASSERT_EQ(hex(convert(in, style, k)), hex(want)) << "split at " << k;
    ASSERT_EQ(hex(convert(in, style, 0, 1)), hex(want)) << "1-byte refills";
    ASSERT_EQ(hex(convert(in, style, 0, 3)), hex(want)) << "3-byte refills";
    if (open_ended(in)) return;
    // At every place of a 64-byte step of the bulk scan.
    const std::string pad(150, 'a');
    for (std::size_t shift = 0; shift <= 64; ++shift)
        ASSERT_EQ(hex(convert(pad.substr(0, shift) + in + " " + pad, style)),
                  hex(pad.substr(0, shift) + want + " " + pad))
            << "after " << shift << " bytes";
    // A blank ends every run, so the cases repeat independently.
    std::string many_in, many_want;
    for (int i = 0; i < 300; ++i) {
        many_in += in + " ";
        many_want += want + " ";
    }
    ASSERT_EQ(convert(many_in, style), many_want) << "repeated";
    ASSERT_EQ(convert(many_in, style, 5, 7), many_want) << "repeated, 7-byte refills";
    ASSERT_EQ(convert(many_in, style, 0, 0, 4099), many_want) << "repeated, small output blocks";
}

void check_text(const std::vector<conversion>& cases, letter_style style = STYLE_UPPER) {
    for (const conversion& c : cases) check(sjis(c.in), sjis(c.want), style);
}

void check_raw(const std::vector<conversion>& cases) {
    for (const conversion& c : cases) check(c.in, c.want, STYLE_UPPER);
}

std::string bytes(std::initializer_list<unsigned char> b) { return std::string(b.begin(), b.end()); }

TEST(Scanner, CopiesEverythingButKana) {
    check_raw({
        // ASCII, control bytes, 0x80, 0xA0 and half-width katakana
        {"abc XYZ 012 ~", "abc XYZ 012 ~"},
        {"\x01\x7f\x80\xa0\xb6\xc5\xdf", "\x01\x7f\x80\xa0\xb6\xc5\xdf"},
        // kanji, symbols, lead bytes outside Shift-JIS, bad second bytes
        {"\x93\x8c\x8b\x9e\x81\x42", "\x93\x8c\x8b\x9e\x81\x42"},
        {"\x85\x40\xfd\x41\xff\xff\x88\x20", "\x85\x40\xfd\x41\xff\xff\x88\x20"},
        // katakana-row codes that are no kana: 0x8397 to 0x839E, Greek, <= 0x3F
        {"\x83\x97\x83\x9e\x83\x9f\x83\xd6\x83\x3f\x83\x00", "\x83\x97\x83\x9e\x83\x9f\x83\xd6\x83\x3f\x83\x00"},
        // the long-vowel mark is removed wherever it stands
        {"a\x81\x5b" "b", "ab"},
    });
    std::string nul_bytes = bytes({0x00, 0x61, 0x00});
    check(nul_bytes, nul_bytes, STYLE_UPPER);
}

TEST(Scanner, FramingFollowsTheFirstByte) {
    check_raw({
        // 0x8282 is a full-width letter, then 0xA0 stands alone
        {"\x82\x82\xa0", "\x82\x82\xa0"},
        // whatever follows a lead byte is its second byte, even LF
        {"\x82\x0a", "\x82\x0d\x0a"},
        {"\x88\x0a\x88\x0a" "a\xe0\x0a", "\x88\x0d\x0a\x88\x0d\x0a" "a\xe0\x0d\x0a"},
        {"\x81\x0a\x81\x42\x81\x0a", "\x81\x0d\x0a\x81\x42\x81\x0d\x0a"},
        // the long-vowel mark between kanji and between symbols is dropped
        {"\x88\x9f\x81\x5b\x88\x9f\x81\x42\x81\x5b\x81\x42", "\x88\x9f\x88\x9f\x81\x42\x81\x42"},
        // 0xE0 to 0xFF lead two-byte codes too: 0xA9 here is no kana byte
        {"\xe0\x82\xa9", "\xe0\x82\xa9"},
        {"\x81\x82\xa9", "\x81\x82\xa9"},
        // the input ends after a lead byte: the run, then the lone byte
        {"\x83\x4c\x82", "KI\x82"},
        {"\x82\xa9\x81", "KA\x81"},
        {"\x82\xa9\xe0", "KA\xe0"},
        {"\xfd", "\xfd"},
        // 0x837F is no Shift-JIS code but folds onto mi
        {"\x83\x7f", "MI"},
    });
    // So it does within a run long enough for the run's own loop.
    std::string ka, kaka;
    for (int i = 0; i < 20; ++i) ka += "\x83\x4a", kaka += "KA";
    check(ka + "\x83\x7f" + ka, kaka + "MI" + kaka, STYLE_UPPER);
}

TEST(Scanner, RunsEndAtOtherCodesAndScriptChanges) {
    check_text({
        {"きゃく。", "KYAKU。"},
        {"きャく", "KIXYAKU"},
        {"かあ", "KA"},
        {"かア", "KAA"},
        {"ラーメン", "RAMEN"},
        {"カーか", "KAKA"},
        {"ー", ""},
        {"ーか", "KA"},
        {"ｶﾅ", "ｶﾅ"},
        {"かｰか", "KAｰKA"},
        {"東京タワー", "東京TAWA"},
        {"Ａかｂ", "ＡKAｂ"},
        {"カΩカ", "KAΩKA"},
        {"か１か", "KA１KA"},
        {"ヴ", "VU"},
        {"かゝ", "KAゝ"},
        {"カヽカヾかゞ", "KAヽKAヾKAゞ"},
        {"かヵ", "KAXKA"},
        {"キャク", "KYAKU"},
        {"きゃくカナ", "KYAKUKANA"},
    });
}

TEST(Syllables, EveryKanaAlone) {
    // In code order, hiragana then katakana, each kana between blanks.
    const char* hiragana =
        "ぁ あ ぃ い ぅ う ぇ え ぉ お か が き ぎ く ぐ け げ こ ご さ ざ し じ す ず せ ぜ そ ぞ "
        "た だ ち ぢ っ つ づ て で と ど な に ぬ ね の は ば ぱ ひ び ぴ ふ ぶ ぷ へ べ ぺ ほ ぼ ぽ "
        "ま み む め も ゃ や ゅ ゆ ょ よ ら り る れ ろ ゎ わ ゐ ゑ を ん";
    const char* katakana =
        "ァ ア ィ イ ゥ ウ ェ エ ォ オ カ ガ キ ギ ク グ ケ ゲ コ ゴ サ ザ シ ジ ス ズ セ ゼ ソ ゾ "
        "タ ダ チ ヂ ッ ツ ヅ テ デ ト ド ナ ニ ヌ ネ ノ ハ バ パ ヒ ビ ピ フ ブ プ ヘ ベ ペ ホ ボ ポ "
        "マ ミ ム メ モ ャ ヤ ュ ユ ョ ヨ ラ リ ル レ ロ ヮ ワ ヰ ヱ ヲ ン ヴ ヵ ヶ";
    const char* romaji =
        "XA A XI I XU U XE E XO O KA GA KI GI KU GU KE GE KO GO SA ZA SHI JI SU ZU SE ZE SO ZO "
        "TA DA CHI JI XTSU TSU ZU TE DE TO DO NA NI NU NE NO HA BA PA HI BI PI FU BU PU HE BE PE HO BO PO "
        "MA MI MU ME MO XYA YA XYU YU XYO YO RA RI RU RE RO XWA WA YI YE WO N";
    check_text({
        {hiragana, romaji},
        {katakana, (std::string(romaji) + " VU XKA XKE").c_str()},
    });
}

TEST(Syllables, SmallTsuDoublesEveryConsonant) {
    check_text({
        {"っか っが っき っぎ っく っぐ っけ っげ っこ っご っさ っざ っし っじ っす っず っせ っぜ "
         "っそ っぞ った っだ っち っぢ っつ っづ って っで っと っど っな っに っぬ っね っの "
         "っは っば っぱ っひ っび っぴ っふ っぶ っぷ っへ っべ っぺ っほ っぼ っぽ "
         "っま っみ っむ っめ っも っや っゆ っよ っら っり っる っれ っろ っわ っを ッヴ",
         "KKA GGA KKI GGI KKU GGU KKE GGE KKO GGO SSA ZZA SSHI JJI SSU ZZU SSE ZZE "
         "SSO ZZO TTA DDA CCHI JJI TTSU ZZU TTE DDE TTO DDO NNA NNI NNU NNE NNO "
         "HHA BBA PPA HHI BBI PPI FFU BBU PPU HHE BBE PPE HHO BBO PPO "
         "MMA MMI MMU MME MMO YYA YYU YYO RRA RRI RRU RRE RRO WWA WWO VVU"},
    });
}

TEST(Syllables, WordsAndPlaceholders) {
    check_text({
        // words
        {"かった", "KATTA"},
        {"がっこう", "GAKKO"},
        {"いっしょ", "ISSHO"},
        {"まっちゃ", "MACCHA"},
        {"マッチ", "MACCHI"},
        {"よっつ", "YOTTSU"},
        {"ほっかいどう", "HOKKAIDO"},
        {"きんいろ", "KINIRO"},
        {"ほんや", "HONYA"},
        {"しんぶん", "SHINBUN"},
        {"をかし", "WOKASHI"},
        {"ゐど", "YIDO"},
        // a placeholder that nothing consumes stays XTSU
        {"っ", "XTSU"},
        {"かっ", "KAXTSU"},
        {"あっ", "AXTSU"},
        {"っっ", "XTSUXTSU"},
        {"っっか", "XTSUKKA"},
        {"っっっか", "XTSUXTSUKKA"},
        {"あっか", "AKKA"},
        {"んっか", "NKKA"},
        {"ゃっか", "XYAKKA"},
        // only a small tsu makes a placeholder
        {"ぃつか", "XITSUKA"},
        {"ぁつか", "XATSUKA"},
        // kana that do not consume it leave it in place
        {"っあ", "XTSUA"},
        {"っい", "XTSUI"},
        {"っえ", "XTSUE"},
        {"っお", "XTSUO"},
        {"っん", "XTSUN"},
        {"っゐ", "XTSUYI"},
        {"っゑ", "XTSUYE"},
        {"っんか", "XTSUNKA"},
        // u after the placeholder is dropped, and the placeholder stays last
        {"っう", "XTSU"},
        {"っうか", "KKA"},
        {"ッウカ", "KKA"},
        {"っーか", "KKA"},
        // a change of script or a blank ends the run
        {"っカ", "XTSUKA"},
        {"カッか", "KAXTSUKA"},
        {"っヴ", "XTSUVU"},
        {"ッヴ", "VVU"},
        {"っ か", "XTSU KA"},
    });
}

TEST(Syllables, LongVowelsAreWrittenOnce) {
    check_text({
        {"おおさか", "OSAKA"},
        {"おおきい", "OKI"},
        {"せんせい", "SENSE"},
        {"ねえさん", "NESAN"},
        {"ゆうびん", "YUBIN"},
        {"コーヒー", "KOHI"},
        {"かーあ", "KA"},
        {"ソース", "SOSU"},
        {"ああ いい うう ええ おお えい おう", "A I U E O E O"},
        {"あい あえ いえ うお えあ きえ い お", "AI AE IE UO EA KIE I O"},
        {"んあ んい きんよう", "NA NI KINYO"},
        {"ゐい ゑい をう をお", "YI YE WO WO"},
        {"ヴウ", "VU"},
        {"ヴう", "VUU"},
        {"ふぁあ しょう", "FA SHO"},
    });
}

TEST(SmallKana, JoinsAndXForms) {
    check_text({
        // worked examples
        {"ふぁ ヴィ どぅ ジェ ちぇ きゃ しゅ ぢょ ぴゃ", "FA VI DU JE CHE KYA SHU JO PYA"},
        {"きょう ぎゅうにゅう チェック ファイル", "KYO GYUNYU CHEKKU FAIRU"},
        {"ヴァイオリン キャンディー ティッシュ ウォーター", "VAIORIN KYANDEXI TEXISSHU UXOTA"},
        // every small kana alone
        {"ぁ ぃ ぅ ぇ ぉ ゃ ゅ ょ ゎ ヵ ヶ", "XA XI XU XE XO XYA XYU XYO XWA XKA XKE"},
        // every ending of small ya, yu and yo, in test order
        {"きゃ しゃ ちゃ にゃ ひゃ みゃ りゃ ぎゃ じゃ びゃ ぴゃ",
         "KYA SHA CHA NYA HYA MYA RYA GYA JA BYA PYA"},
        {"きゅ しゅ ちゅ にゅ ひゅ みゅ りゅ ぎゅ じゅ びゅ ぴゅ",
         "KYU SHU CHU NYU HYU MYU RYU GYU JU BYU PYU"},
        {"きょ しょ ちょ にょ ひょ みょ りょ ぎょ じょ びょ ぴょ",
         "KYO SHO CHO NYO HYO MYO RYO GYO JO BYO PYO"},
        // every ending of the small vowels
        {"ふぁ ヴァ ふぃ ヴィ どぅ とぅ ふぇ しぇ じぇ ちぇ ヴェ ふぉ ヴォ",
         "FA VA FI VI DU TU FE SHE JE CHE VE FO VO"},
        // other endings take the X form
        {"くぁ てぃ ふぅ ひぇ うぉ っぁ ふゃ ゐゃ いゃ", "KUXA TEXI FUXU HIXE UXO XTSUXA FUXYA YIXYA IXYA"},
        {"ヴゥ ほぅ クヮ カヵ カヶ かょ っょ っゃ", "VUXU HOXU KUXWA KAXKA KAXKE KAXYO XTSUXYO XTSUXYA"},
        // a small kana that starts a run gives its letters to what follows
        {"ぁか ぁぁ ぁゃ ぁあ ぇい", "XAKA XAXA XAXYA XA XE"},
        {"ゃゃ ゃぁ ゎゃ ょょ", "XYAXYA XYAXA XWAXYA XYOXYO"},
        // a rewritten ending does not join again
        {"とぅぅ ふぁぁ しゃぁ しゃあ", "TUXU FAXA SHAXA SHA"},
        // endings built by several kana
        {"んいゃ きいゃ きーゃ っきゃ っしゃ っちぇ ふぃゃ", "NYA KYA KYA KKYA SSHA CCHE FIXYA"},
        {"ぢゃ ぢぇ", "JA JE"},
        // a boundary or a change of script leaves nothing to join
        {"き ゃ", "KI XYA"},
        {"ヴぁ", "VUXA"},
    });
}

TEST(Styles, EachStyleWritesTheSameLetters) {
    const std::vector<styled_conversion> cases = {
        {STYLE_UPPER, "きゃく", "KYAKU"},
        {STYLE_LOWER, "きゃく", "kyaku"},
        {STYLE_CAPITAL, "きゃく", "Kyaku"},
        {STYLE_WIDE_LOWER, "きゃく", "ｋｙａｋｕ"},
        {STYLE_WIDE_UPPER, "きゃく", "ＫＹＡＫＵ"},
        {STYLE_WIDE_CAPITAL, "きゃく", "Ｋｙａｋｕ"},
        {STYLE_UPPER, "ん", "N"},
        {STYLE_LOWER, "ん", "n"},
        {STYLE_CAPITAL, "ん", "N"},
        {STYLE_WIDE_LOWER, "ん", "ｎ"},
        {STYLE_WIDE_UPPER, "ん", "Ｎ"},
        {STYLE_WIDE_CAPITAL, "ん", "Ｎ"},
        // capitals mark the first letter of each run, after rewrites
        {STYLE_CAPITAL, "きゃく\nかな", "Kyaku\r\nKana"},
        {STYLE_CAPITAL, "きゃくカナ", "KyakuKana"},
        {STYLE_CAPITAL, "ラーメン", "Ramen"},
        {STYLE_CAPITAL, "っか", "Kka"},
        {STYLE_CAPITAL, "ちゃ ぁ ゃ がっこう", "Cha Xa Xya Gakko"},
        {STYLE_CAPITAL, "がっこうへ いきます。\nカメラ", "Gakkohe Ikimasu。\r\nKamera"},
        {STYLE_LOWER, "ちゃ がっこう かっ", "cha gakko kaxtsu"},
        {STYLE_WIDE_CAPITAL, "コンピューター", "Ｋｏｎｐｙｕｔａ"},
        {STYLE_WIDE_LOWER, "ラーメン", "ｒａｍｅｎ"},
        // nothing pending writes nothing, in every style
        {STYLE_WIDE_CAPITAL, "a b。", "a b。"},
    };
    for (const styled_conversion& c : cases) check(sjis(c.in), sjis(c.want), c.style);
}

// Far more output than one block, so that the block's end falls on every
// position of runs and copied codes.
TEST(Styles, ManyRunsAcrossOutputBlocks) {
    constexpr letter_style styles[] = {STYLE_UPPER, STYLE_CAPITAL, STYLE_WIDE_CAPITAL};
    for (letter_style style : styles) {
        const std::string unit_in = sjis("きゃく。") + "\x82";
        const std::string unit_want = styled("KYAKU", style) + sjis("。") + "\x82\r\n";
        std::string in, want;
        for (int i = 0; i < 40000; ++i) {
            in += unit_in.substr(0, unit_in.size() - (i % 3 == 0)) + (i % 3 == 0 ? "a" : "\n");
            want += i % 3 == 0 ? styled("KYAKU", style) + sjis("。") + "a" : unit_want;
        }
        ASSERT_EQ(convert(in, style), want) << "style " << style;
        ASSERT_EQ(convert(in, style, 0, 4099), want) << "style " << style << ", odd refills";
        for (std::size_t block = 4096; block < 4096 + 16; ++block)
            ASSERT_EQ(convert(in, style, 0, 0, block), want) << "style " << style << ", output block " << block;
    }
}

// Random text of every kind of code, kana-heavy, against the plain
// conversion: whole, in odd refills, and with output blocks of many sizes,
// so that every path of the pass meets every boundary. With a `kana_share`
// of so many in a hundred, that many codes are kana or long-vowel marks of
// one script at a time: stretches where runs go on and on.
std::string random_text(unsigned seed, std::size_t size, unsigned kana_share = 0) {
    std::string s;
    auto next = [&seed](unsigned n) {
        seed = seed * 1103515245 + 12345;
        return (seed >> 8) % n;
    };
    auto code = [&s](unsigned b, unsigned t) {
        s += static_cast<char>(b);
        s += static_cast<char>(t);
    };
    bool katakana = false;
    while (s.size() < size) {
        if (next(100) < kana_share) {
            if (next(30) == 0) katakana = !katakana;
            const unsigned pick = next(90);
            if (pick < 3)
                code(0x81, 0x5B);
            else if (pick < 6)
                code(0x83, 0x94 + next(3));  // ヴ ヵ ヶ
            else if (pick < 12)
                code(katakana ? 0x83 : 0x82, katakana ? 0x62 : 0xC1);  // small tsu
            else if (katakana)
                code(0x83, 0x40 + next(0x54));
            else
                code(0x82, 0x9F + next(0x53));
            continue;
        }
        const unsigned r = next(100);
        if (r < 30) {
            code(0x82, 0x9F + next(0x53));  // hiragana
        } else if (r < 45) {
            code(0x83, 0x40 + next(0x57));  // katakana
        } else if (r < 50) {
            code(0x82, next(2) ? 0xC1 : 0xE1);  // small tsu, small ya
        } else if (r < 53) {
            code(0x81, 0x5B);
        } else if (r < 60) {
            s.append(1 + next(40), static_cast<char>(' ' + next(95)));
        } else if (r < 64) {
            s += '\n';
        } else if (r < 66) {
            s += next(4) ? "\r\n" : "\r";
        } else if (r < 74) {
            // other two-byte codes, the kana rows' other codes among them
            const unsigned char leads[] = {0x81, 0x82, 0x83, 0x88, 0x9F, 0xE0, 0xFC, 0xFF};
            code(leads[next(8)], next(256));
        } else if (r < 78) {
            const unsigned char singles[] = {0x80, 0xA0, 0xB0, 0xDF};
            s += static_cast<char>(singles[next(4)]);
        } else if (r < 81) {
            s.append(1 + next(7), static_cast<char>(0x81 + next(0x1F)));  // lead bytes in a row
        } else if (r < 83) {
            code(0x81 + next(3), 0x0A);
        } else if (r < 88) {
            s += static_cast<char>(next(256));
        } else {
            const unsigned t = 0x9F + next(0x53);
            for (unsigned i = 0, n = 2 + next(60); i < n; ++i) code(0x82, t);
        }
    }
    if (next(3) == 0) s += '\x82';
    return s;
}

TEST(Scanner, RandomTextMatchesThePlainConversion) {
    constexpr letter_style styles[] = {STYLE_UPPER,      STYLE_LOWER,      STYLE_CAPITAL,
                                       STYLE_WIDE_LOWER, STYLE_WIDE_UPPER, STYLE_WIDE_CAPITAL};
    for (unsigned seed = 1; seed <= 400; ++seed) {
        // Every fourth text mostly kana, runs broken now and then.
        std::string in = random_text(seed, seed * 37 % 9000, seed % 4 == 1 ? 85 + seed % 15 : 0);
        // A Ctrl-Z ends the input; most cases should go on past it.
        if (seed % 4 != 0)
            for (char& c : in)
                if (c == '\x1a') c = 'z';
        for (letter_style style : styles) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", style " + std::to_string(style));
            const std::string want = reference_convert(in, style);
            ASSERT_EQ(convert(in, style), want);
            ASSERT_EQ(convert(in, style, seed % 97, 1 + seed % 13), want) << "odd refills";
            ASSERT_EQ(convert(in, style, 0, 0, 4096 + seed % 61), want) << "small output blocks";
        }
    }
}

TEST(TextConversion, LineEndsAndCtrlZ) {
    // No repetition here: a CR or Ctrl-Z changes what follows it.
    check_raw({
        {"a\r\nb", "a\r\nb"},
        {"a\nb", "a\r\nb"},
        {"a\rb", "ab"},
        {"a\r\r\nb", "a\r\r\nb"},
        {"ab\x1a" "cd", "ab"},
        {"a\r", "a"},
        // the byte after a CR is delivered unchecked, even Ctrl-Z
        {"a\r\x1a" "b", "a\x1a" "b"},
        // Ctrl-Z ends a run and the input; a CR inside a code is dropped
        {"\x82\xa9\x1a\x82\xab", "KA"},
        {"\x82\xa9\x82\x1a", "KA\x82"},
        {"\x82\r\xa9", "KA"},
    });
}

// The bulk copy of plain ASCII must give exactly what the byte-at-a-time
// conversion gives, wherever its blocks and the refills fall.
TEST(TextConversion, BulkCopyMatchesByteByByte) {
    std::string in;
    unsigned seed = 12345;
    for (int i = 0; i < 300000; ++i) {
        seed = seed * 1103515245 + 12345;
        unsigned r = (seed >> 16) % 100;
        in += r < 3 ? '\n' : r < 4 ? '\r' : r < 5 ? '\t' : static_cast<char>(' ' + r % 90);
    }
    in += "\x1a tail";
    std::string want;
    for (std::size_t i = 0; i < in.size(); ++i) {
        unsigned char c = static_cast<unsigned char>(in[i]);
        if (c == 0x0D) {
            if (++i == in.size()) break;
            c = static_cast<unsigned char>(in[i]);
        } else if (c == 0x1A) {
            break;
        }
        if (c == 0x0A) want += '\r';
        want += static_cast<char>(c);
    }
    for (std::size_t chunk : {0u, 1u, 15u, 16u, 17u, 4095u, 65537u})
        ASSERT_EQ(convert(in, STYLE_UPPER, 0, chunk), want) << "refills of " << chunk;
}

}  // namespace
