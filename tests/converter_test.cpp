// The conversion rules as tables of {input, want}. Inputs are written in
// UTF-8: each case runs in UTF-8 as it stands and in Shift-JIS (iconv),
// except the groups of raw bytes, which are one encoding's. Every case runs
// through every implementation of the pass: whole, split at every byte
// offset, in pieces of 1 and 3 bytes with room of just the bound, at every
// place of a 64-byte step, and (where it ends on a code boundary) repeated
// many times in pieces of several sizes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support.h"

namespace morvek {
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
bool open_ended(const std::string& in, const options& o) {
    if (in.find_first_of("\r\x1a") != std::string::npos) return true;
    if (o.encoding == MORVEK_UTF8) {
        const std::size_t n = in.size();
        return (n >= 1 && static_cast<unsigned char>(in[n - 1]) == 0xE3) ||
               (n >= 2 && static_cast<unsigned char>(in[n - 2]) == 0xE3);
    }
    std::size_t i = 0;
    while (i < in.size()) {
        unsigned char b = static_cast<unsigned char>(in[i]);
        i += ((b >= 0x81 && b <= 0x9F) || b >= 0xE0) ? 2 : 1;
    }
    return i > in.size();
}

void check_one(const std::string& in, const std::string& want, const options& o) {
    ASSERT_EQ(hex(convert(in, o)), hex(want));
    ASSERT_EQ(hex(convert(in, o, 0)), hex(want)) << "room of just the bound";
    for (std::size_t k = 1; k < in.size(); ++k)
        ASSERT_EQ(hex(convert_in_pieces(in, o, k, 0)), hex(want)) << "split at " << k;
    ASSERT_EQ(hex(convert_in_pieces(in, o, 0, 1, 0)), hex(want)) << "1-byte pieces";
    ASSERT_EQ(hex(convert_in_pieces(in, o, 0, 3, 0)), hex(want)) << "3-byte pieces";
    // The stream of any room: the input cut at every place, the output cut
    // at every size from one byte up, and one byte of each at a time.
    for (std::size_t k = 1; k < in.size(); ++k)
        ASSERT_EQ(hex(convert_streamed(in, o, k, 0, 4096)), hex(want)) << "streamed, split at " << k;
    for (std::size_t room = 1; room <= want.size() + 1; ++room)
        ASSERT_EQ(hex(convert_streamed(in, o, 0, 0, room)), hex(want)) << "streamed into rooms of " << room;
    ASSERT_EQ(hex(convert_streamed(in, o, 0, 1, 1)), hex(want)) << "streamed a byte at a time";
    ASSERT_EQ(morvek_output_size(in.data(), in.size(), o.style, o.encoding, o.flags),
              static_cast<std::ptrdiff_t>(want.size()));
    if (open_ended(in, o)) return;
    // At every place of a 64-byte step of the bulk scan.
    const std::string pad(150, 'a');
    for (std::size_t shift = 0; shift <= 64; ++shift)
        ASSERT_EQ(hex(convert(pad.substr(0, shift) + in + " " + pad, o)), hex(pad.substr(0, shift) + want + " " + pad))
            << "after " << shift << " bytes";
    // A blank ends every run, so the cases repeat independently.
    std::string many_in, many_want;
    for (int i = 0; i < 300; ++i) {
        many_in += in + " ";
        many_want += want + " ";
    }
    ASSERT_EQ(convert(many_in, o), many_want) << "repeated";
    ASSERT_EQ(convert_in_pieces(many_in, o, 5, 7, 0), many_want) << "repeated, 7-byte pieces";
    // Room of just the bound: the steps stop where the room runs short.
    ASSERT_EQ(convert_in_pieces(many_in, o, 0, 600, 0), many_want) << "repeated, 600-byte pieces";
    ASSERT_EQ(convert_in_pieces(many_in, o, 0, 4099), many_want) << "repeated, 4099-byte pieces";
}

void check(const std::string& in, const std::string& want, const options& o) {
    for_each_implementation([&](const char* implementation) {
        SCOPED_TRACE(std::string(implementation) + (o.encoding == MORVEK_UTF8 ? ", UTF-8" : ", Shift-JIS") +
                     (o.flags != 0 ? ", DOS text" : "") + ", input: " + hex(in));
        check_one(in, want, o);
        // Without line ends and Ctrl-Z the DOS text conversion changes
        // nothing.
        if (o.flags != 0 && in.find_first_of("\r\n\x1a") == std::string::npos) {
            const options plain{o.style, o.encoding, 0};
            ASSERT_EQ(hex(convert(in, plain)), hex(want)) << "not as DOS text";
            for (std::size_t k = 1; k < in.size(); ++k)
                ASSERT_EQ(hex(convert_in_pieces(in, plain, k, 0)), hex(want)) << "not as DOS text, split at " << k;
        }
    });
}

// Each case in both encodings.
void check_text(const std::vector<conversion>& cases, letter_style style = STYLE_UPPER) {
    for (const conversion& c : cases) {
        check(sjis(c.in), sjis(c.want), {style, MORVEK_SHIFT_JIS, MORVEK_DOS_TEXT});
        check(c.in, c.want, {style, MORVEK_UTF8, MORVEK_DOS_TEXT});
    }
}

void check_raw(const std::vector<conversion>& cases, int encoding = MORVEK_SHIFT_JIS) {
    for (const conversion& c : cases) check(c.in, c.want, {STYLE_UPPER, encoding, MORVEK_DOS_TEXT});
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
    check(nul_bytes, nul_bytes, {});
}

// UTF-8 has nothing but the kana to look at: every other byte is copied,
// whole characters or broken ones.
TEST(Scanner, Utf8CopiesEverythingButKana) {
    check_raw({
        // a kana cut short, E3 before other bytes, lone continuation bytes
        {"\xe3\x81", "\xe3\x81"},
        {"\xe3\x81 \xe3", "\xe3\x81 \xe3"},
        {"\xe3\x41\x42", "\xe3\x41\x42"},
        {"\x81\x82\xa9\x8b", "\x81\x82\xa9\x8b"},
        {"\xe3\xe3\x81\x8b", "\xe3KA"},
        {"\xe3\x81\xe3\x81\x8b", "\xe3\x81KA"},
        {"\xe3\x81\x8b\xe3\x81", "KA\xe3\x81"},
        // the overlong forms of a kana are none
        {"\xf0\x83\x81\x8b\xe0\x83\x81\x8b", "\xf0\x83\x81\x8b\xe0\x83\x81\x8b"},
        // the code points beside the kana: U+3040, ゔ, ゠, ヷ, ・, ヽ, ヿ
        {"\xe3\x81\x80\xe3\x82\x94\xe3\x82\xa0\xe3\x83\xb7\xe3\x83\xbb\xe3\x83\xbd\xe3\x83\xbf",
         "\xe3\x81\x80\xe3\x82\x94\xe3\x82\xa0\xe3\x83\xb7\xe3\x83\xbb\xe3\x83\xbd\xe3\x83\xbf"},
        // other scripts, and characters of four bytes
        {"\xc3\xa9\xea\xb0\x80\xf0\x9f\x98\x80\xe3\x81\x8b", "\xc3\xa9\xea\xb0\x80\xf0\x9f\x98\x80KA"},
    }, MORVEK_UTF8);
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
    check(ka + "\x83\x7f" + ka, kaka + "MI" + kaka, {});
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
    for (const styled_conversion& c : cases) {
        check(sjis(c.in), sjis(c.want), {c.style, MORVEK_SHIFT_JIS, MORVEK_DOS_TEXT});
        check(c.in, c.want, {c.style, MORVEK_UTF8, MORVEK_DOS_TEXT});
    }
}

// Far more output than one piece, so that the pieces' ends fall on every
// position of runs and copied codes, with room of just the bound.
TEST(Styles, ManyRunsAcrossPieces) {
    constexpr letter_style styles[] = {STYLE_UPPER, STYLE_CAPITAL, STYLE_WIDE_CAPITAL};
    for (int encoding : {MORVEK_SHIFT_JIS, MORVEK_UTF8}) {
        const bool utf8 = encoding == MORVEK_UTF8;
        // A cut code before each line end: a lone lead byte, or E3 81.
        const std::string unit_in = (utf8 ? std::string("きゃく。") : sjis("きゃく。")) + (utf8 ? "\xe3\x81" : "\x82");
        const std::string stop = utf8 ? std::string("。") : sjis("。");
        for (letter_style style : styles) {
            const options o{style, encoding, MORVEK_DOS_TEXT};
            const std::string unit_want = styled("KYAKU", style, encoding) + stop + unit_in.substr(unit_in.size() - (utf8 ? 2 : 1)) + "\r\n";
            std::string in, want;
            for (int i = 0; i < 40000; ++i) {
                const bool whole = i % 3 == 0;
                in += unit_in.substr(0, unit_in.size() - (whole ? (utf8 ? 2 : 1) : 0)) + (whole ? "a" : "\n");
                want += whole ? styled("KYAKU", style, encoding) + stop + "a" : unit_want;
            }
            for_each_implementation([&](const char* implementation) {
                SCOPED_TRACE(std::string(implementation) + ", style " + std::to_string(style) + ", encoding " +
                             std::to_string(encoding));
                ASSERT_EQ(convert(in, o), want);
                ASSERT_EQ(convert_in_pieces(in, o, 0, 4099), want) << "4099-byte pieces";
                for (std::size_t piece = 4096; piece < 4096 + 16; ++piece)
                    ASSERT_EQ(convert_in_pieces(in, o, 0, piece, 0), want) << "pieces of " << piece;
            });
        }
    }
}

// Random text of every kind of code, kana-heavy, against the plain
// conversion: whole, in odd refills, and with output blocks of many sizes,
// so that every path of the pass meets every boundary. With a `kana_share`
// of so many in a hundred, that many codes are kana or long-vowel marks of
// one script at a time: stretches where runs go on and on.
std::string random_text(unsigned seed, std::size_t size, unsigned kana_share = 0) {
    std::string s;
    test_random random{seed};
    auto next = [&random](unsigned n) { return random_below(&random, n); };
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

// The same for UTF-8: kana of both scripts, the mark, ASCII, kanji and
// other characters, and broken sequences: cut, overlong, lone continuation
// bytes, E3 before anything.
std::string random_utf8(unsigned seed, std::size_t size, unsigned kana_share = 0) {
    std::string s;
    test_random random{seed};
    auto next = [&random](unsigned n) { return random_below(&random, n); };
    auto point = [&s](unsigned p) { put_utf8(s, p); };
    bool katakana = false;
    while (s.size() < size) {
        const unsigned r = next(100);
        if (r < kana_share) {
            if (next(30) == 0) katakana = !katakana;
            const unsigned pick = next(60);
            point(pick < 2 ? 0x30FC : pick < 5 ? (katakana ? 0x30C3 : 0x3063) : katakana ? 0x30A1 + next(0x56) : 0x3041 + next(0x53));
        } else if (r < 30) {
            point(0x3041 + next(0x53));
        } else if (r < 45) {
            point(0x30A1 + next(0x56));
        } else if (r < 48) {
            point(0x30FC);
        } else if (r < 52) {
            point(0x3040 + next(0xC0));  // the blocks' other code points too
        } else if (r < 60) {
            s.append(1 + next(40), static_cast<char>(' ' + next(95)));
        } else if (r < 64) {
            s += '\n';
        } else if (r < 66) {
            s += next(4) ? "\r\n" : "\r";
        } else if (r < 72) {
            point(0x4E00 + next(0x5000));  // kanji
        } else if (r < 76) {
            point(0xFF21 + next(0x3A));  // full-width letters
        } else if (r < 80) {
            // A kana cut short, or E3 before another byte.
            s += '\xe3';
            if (next(2)) s += static_cast<char>(0x81 + next(3));
        } else if (r < 83) {
            // The overlong four-byte form of a kana.
            const unsigned p = 0x3041 + next(0x53);
            s += '\xf0';
            s += static_cast<char>(0x80 | p >> 12);
            s += static_cast<char>(0x80 | (p >> 6 & 0x3F));
            s += static_cast<char>(0x80 | (p & 0x3F));
        } else if (r < 88) {
            s += static_cast<char>(next(256));
        } else {
            const unsigned p = 0x3041 + next(0x53);
            for (unsigned i = 0, n = 2 + next(60); i < n; ++i) point(p);
        }
    }
    return s;
}

TEST(Scanner, RandomTextMatchesThePlainConversion) {
    constexpr letter_style styles[] = {STYLE_UPPER,      STYLE_LOWER,      STYLE_CAPITAL,
                                       STYLE_WIDE_LOWER, STYLE_WIDE_UPPER, STYLE_WIDE_CAPITAL};
    for (unsigned seed = 1; seed <= 400; ++seed) {
        // Every fourth text mostly kana, runs broken now and then.
        const unsigned kana = seed % 4 == 1 ? 85 + seed % 15 : 0;
        for (int encoding : {MORVEK_SHIFT_JIS, MORVEK_UTF8}) {
            std::string in = encoding == MORVEK_UTF8 ? random_utf8(seed, seed * 37 % 9000, kana)
                                                     : random_text(seed, seed * 37 % 9000, kana);
            // A Ctrl-Z ends the input; most cases should go on past it.
            if (seed % 4 != 0)
                for (char& c : in)
                    if (c == '\x1a') c = 'z';
            for (letter_style style : styles) {
                for (unsigned flags : {MORVEK_DOS_TEXT, 0u}) {
                    if (flags == 0 && seed % 2 == 0) continue;
                    const options o{style, encoding, flags};
                    const std::string want = reference_convert(in, o);
                    for_each_implementation([&](const char* implementation) {
                        SCOPED_TRACE(std::string(implementation) + ", seed " + std::to_string(seed) + ", style " +
                                     std::to_string(style) + ", encoding " + std::to_string(encoding) + ", flags " +
                                     std::to_string(flags));
                        ASSERT_EQ(convert(in, o), want);
                        ASSERT_EQ(convert_in_pieces(in, o, seed % 97, 1 + seed % 13, 0), want) << "odd pieces";
                        ASSERT_EQ(convert_in_pieces(in, o, 0, 600 + seed % 61, 0), want) << "pieces of the bound";
                        ASSERT_EQ(convert_streamed(in, o, seed % 97, 1 + seed % 13, 1 + seed % 29), want)
                            << "streamed, odd pieces and rooms";
                        ASSERT_EQ(convert_streamed(in, o, 0, 64 + seed % 1000, 512 + seed % 2000), want)
                            << "streamed, larger pieces and rooms";
                        ASSERT_EQ(morvek_output_size(in.data(), in.size(), style, encoding, flags),
                                  static_cast<std::ptrdiff_t>(want.size()));
                        // Exactly the room it needs, and one byte less, with
                        // nothing written past either.
                        std::vector<unsigned char> out(want.size() + 16, 0xA5);
                        ASSERT_EQ(morvek_convert(in.data(), in.size(), out.data(), want.size(), style, encoding, flags),
                                  static_cast<std::ptrdiff_t>(want.size()));
                        ASSERT_EQ(std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(want.size())),
                                  want);
                        if (!want.empty()) {
                            std::fill(out.begin(), out.end(), 0xA5);
                            ASSERT_EQ(morvek_convert(in.data(), in.size(), out.data(), want.size() - 1, style, encoding,
                                                     flags),
                                      MORVEK_ERROR_ROOM);
                            for (std::size_t i = want.size() - 1; i < out.size(); ++i) ASSERT_EQ(out[i], 0xA5);
                        }
                    });
                }
            }
        }
    }
}

TEST(TextConversion, LineEndsAndCtrlZ) {
    // No repetition here: a CR or Ctrl-Z changes what follows it.
    const std::vector<conversion> both = {
        {"a\r\nb", "a\r\nb"},
        {"a\nb", "a\r\nb"},
        {"a\rb", "ab"},
        {"a\r\r\nb", "a\r\r\nb"},
        {"ab\x1a" "cd", "ab"},
        {"a\r", "a"},
        // the byte after a CR is delivered unchecked, even Ctrl-Z
        {"a\r\x1a" "b", "a\x1a" "b"},
    };
    check_raw(both);
    check_raw(both, MORVEK_UTF8);
    check_raw({
        // Ctrl-Z ends a run and the input; a CR inside a code is dropped
        {"\x82\xa9\x1a\x82\xab", "KA"},
        {"\x82\xa9\x82\x1a", "KA\x82"},
        {"\x82\r\xa9", "KA"},
        {"\x82\r\r\xa9", "\x82\r\xa9"},
        {"\x82\r\n", "\x82\r\n"},
    });
    check_raw({
        {"\xe3\x81\x8b\x1a\xe3\x81\x8b", "KA"},
        {"\xe3\x81\x1a", "\xe3\x81"},
        {"\xe3\r\x81\r\x8b", "KA"},
        {"\xe3\x81\r\x8b\r\n", "KA\r\n"},
        {"\xe3\r\r\x81\x8b", "\xe3\r\x81\x8b"},
    }, MORVEK_UTF8);
}

// A CR that DOS text drops within a code, and the other CRs and Ctrl-Zs
// that the bulk scan leaves to the pass code by code, at every place of a
// 64-byte step, with enough text after them for the steps to meet them.
TEST(TextConversion, CrsWithinCodesAtEveryPlaceOfAStep) {
    const std::string pieces[][2] = {
        {"\x82\r\xa9\x82\r\r\xab", "\xe3\r\x81\r\x8b\xe3\x81\r\x8b"},
        {"\x82\xa9\r\r\n\x83\r\x4a", "\xe3\x81\x8b\r\r\n\xe3\r\x82\xab"},
        {"a\rb\x82\r\n\x82\xa9\r", "a\rb\xe3\r\n\xe3\x81\x8b\r"},
        {"\x82\xa9\x1a\x82\xab", "\xe3\x81\x8b\x1a\xe3\x81\x8d"},
    };
    const std::string tail(200, 'b');
    for (int encoding : {MORVEK_SHIFT_JIS, MORVEK_UTF8}) {
        for (const auto& piece : pieces) {
            for (std::size_t shift = 0; shift <= 64; ++shift) {
                const std::string in = std::string(shift, 'a') + piece[encoding] + tail + piece[encoding] + tail;
                const options o{STYLE_UPPER, encoding, MORVEK_DOS_TEXT};
                const std::string want = reference_convert(in, o);
                for_each_implementation([&](const char* implementation) {
                    ASSERT_EQ(hex(convert(in, o)), hex(want)) << implementation << ", after " << shift << " bytes";
                });
            }
        }
    }
}

// Without the DOS text conversion LF, CR and Ctrl-Z are bytes like others.
TEST(TextConversion, NoneWithoutTheFlag) {
    const struct {
        int encoding;
        const char* in;
        const char* want;
    } cases[] = {
        {MORVEK_SHIFT_JIS, "a\r\nb\nc\rd\x1a" "e", "a\r\nb\nc\rd\x1a" "e"},
        {MORVEK_UTF8, "a\r\nb\nc\rd\x1a" "e", "a\r\nb\nc\rd\x1a" "e"},
        {MORVEK_SHIFT_JIS, "\x82\xa9\r\n\x82\xa9\x1a", "KA\r\nKA\x1a"},
        {MORVEK_UTF8, "\xe3\x81\x8b\r\xe3\x81\x8b\n", "KA\rKA\n"},
        // whatever follows a lead byte is its second byte
        {MORVEK_SHIFT_JIS, "\x82\r\xa9", "\x82\r\xa9"},
        {MORVEK_SHIFT_JIS, "\x82\n", "\x82\n"},
        {MORVEK_UTF8, "\xe3\r\x81\x8b", "\xe3\r\x81\x8b"},
    };
    for (const auto& c : cases) check(c.in, c.want, {STYLE_UPPER, c.encoding, 0});
}

// The bulk copy of plain ASCII must give exactly what the byte-at-a-time
// conversion gives, wherever the steps and the pieces fall.
TEST(TextConversion, BulkCopyMatchesByteByByte) {
    std::string in;
    test_random random{12345};
    for (int i = 0; i < 300000; ++i) {
        const unsigned r = random_below(&random, 100);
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
    for_each_implementation([&](const char* implementation) {
        for (std::size_t piece : {0u, 1u, 15u, 16u, 17u, 4095u, 65537u})
            for (int encoding : {MORVEK_SHIFT_JIS, MORVEK_UTF8})
                ASSERT_EQ(convert_in_pieces(in, {STYLE_UPPER, encoding, MORVEK_DOS_TEXT}, 0, piece), want)
                    << implementation << ", pieces of " << piece;
    });
}

}  // namespace
}  // namespace morvek
