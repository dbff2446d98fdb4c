// The rules of the 86 kana codes (codes.h): what kind of rule each follows,
// and its letters.
#pragma once

#include <cstdint>

#include "converter/codes.h"

namespace morvek {

enum kana_kind : std::uint8_t {
    KIND_SMALL_TSU,  // appends the sokuon placeholder XTSU
    KIND_CONSONANT,  // doubles into a trailing XTSU, else appends its syllable
    KIND_VOWEL,      // dropped after its own vowel (or its drop letter)
    KIND_FIXED,      // always appends its syllable
    KIND_SMALL,      // joins the ending before it, else appends its X form
};

// Index of the rule list of a small kana (see small_kana.h).
enum small_group : std::uint8_t {
    SMALL_NONE,  // joins nothing
    SMALL_A,
    SMALL_I,
    SMALL_U,
    SMALL_E,
    SMALL_O,
    SMALL_Y,
};

struct syllable {
    kana_kind kind;
    std::uint8_t len;
    char letters[4];  // the syllable (1 to 3 letters); for a small kana its X form
    // A vowel kana: the other last letter it is dropped after (I after E,
    // U after O). A small kana: its vowel, written by a join.
    char other;
    small_group group;
};

// One row: か (0x82A9) is a consonant kana whose syllable is KA; after XTSU it
// gives KKA.
inline constexpr syllable SYLLABLES[] = {
    {KIND_SMALL, 2, {'X', 'A'}, 'A', SMALL_A},        // 0x829F ぁ
    {KIND_VOWEL, 1, {'A'}, 0, SMALL_NONE},            // 0x82A0 あ
    {KIND_SMALL, 2, {'X', 'I'}, 'I', SMALL_I},        // 0x82A1 ぃ
    {KIND_VOWEL, 1, {'I'}, 'E', SMALL_NONE},          // 0x82A2 い
    {KIND_SMALL, 2, {'X', 'U'}, 'U', SMALL_U},        // 0x82A3 ぅ
    {KIND_VOWEL, 1, {'U'}, 'O', SMALL_NONE},          // 0x82A4 う
    {KIND_SMALL, 2, {'X', 'E'}, 'E', SMALL_E},        // 0x82A5 ぇ
    {KIND_VOWEL, 1, {'E'}, 0, SMALL_NONE},            // 0x82A6 え
    {KIND_SMALL, 2, {'X', 'O'}, 'O', SMALL_O},        // 0x82A7 ぉ
    {KIND_VOWEL, 1, {'O'}, 0, SMALL_NONE},            // 0x82A8 お
    {KIND_CONSONANT, 2, {'K', 'A'}, 0, SMALL_NONE},   // 0x82A9 か
    {KIND_CONSONANT, 2, {'G', 'A'}, 0, SMALL_NONE},   // 0x82AA が
    {KIND_CONSONANT, 2, {'K', 'I'}, 0, SMALL_NONE},   // 0x82AB き
    {KIND_CONSONANT, 2, {'G', 'I'}, 0, SMALL_NONE},   // 0x82AC ぎ
    {KIND_CONSONANT, 2, {'K', 'U'}, 0, SMALL_NONE},   // 0x82AD く
    {KIND_CONSONANT, 2, {'G', 'U'}, 0, SMALL_NONE},   // 0x82AE ぐ
    {KIND_CONSONANT, 2, {'K', 'E'}, 0, SMALL_NONE},   // 0x82AF け
    {KIND_CONSONANT, 2, {'G', 'E'}, 0, SMALL_NONE},   // 0x82B0 げ
    {KIND_CONSONANT, 2, {'K', 'O'}, 0, SMALL_NONE},   // 0x82B1 こ
    {KIND_CONSONANT, 2, {'G', 'O'}, 0, SMALL_NONE},   // 0x82B2 ご
    {KIND_CONSONANT, 2, {'S', 'A'}, 0, SMALL_NONE},   // 0x82B3 さ
    {KIND_CONSONANT, 2, {'Z', 'A'}, 0, SMALL_NONE},   // 0x82B4 ざ
    {KIND_CONSONANT, 3, {'S', 'H', 'I'}, 0, SMALL_NONE},  // 0x82B5 し
    {KIND_CONSONANT, 2, {'J', 'I'}, 0, SMALL_NONE},   // 0x82B6 じ
    {KIND_CONSONANT, 2, {'S', 'U'}, 0, SMALL_NONE},   // 0x82B7 す
    {KIND_CONSONANT, 2, {'Z', 'U'}, 0, SMALL_NONE},   // 0x82B8 ず
    {KIND_CONSONANT, 2, {'S', 'E'}, 0, SMALL_NONE},   // 0x82B9 せ
    {KIND_CONSONANT, 2, {'Z', 'E'}, 0, SMALL_NONE},   // 0x82BA ぜ
    {KIND_CONSONANT, 2, {'S', 'O'}, 0, SMALL_NONE},   // 0x82BB そ
    {KIND_CONSONANT, 2, {'Z', 'O'}, 0, SMALL_NONE},   // 0x82BC ぞ
    {KIND_CONSONANT, 2, {'T', 'A'}, 0, SMALL_NONE},   // 0x82BD た
    {KIND_CONSONANT, 2, {'D', 'A'}, 0, SMALL_NONE},   // 0x82BE だ
    {KIND_CONSONANT, 3, {'C', 'H', 'I'}, 0, SMALL_NONE},  // 0x82BF ち
    {KIND_CONSONANT, 2, {'J', 'I'}, 0, SMALL_NONE},   // 0x82C0 ぢ
    {KIND_SMALL_TSU, 4, {}, 0, SMALL_NONE},           // 0x82C1 っ
    {KIND_CONSONANT, 3, {'T', 'S', 'U'}, 0, SMALL_NONE},  // 0x82C2 つ
    {KIND_CONSONANT, 2, {'Z', 'U'}, 0, SMALL_NONE},   // 0x82C3 づ
    {KIND_CONSONANT, 2, {'T', 'E'}, 0, SMALL_NONE},   // 0x82C4 て
    {KIND_CONSONANT, 2, {'D', 'E'}, 0, SMALL_NONE},   // 0x82C5 で
    {KIND_CONSONANT, 2, {'T', 'O'}, 0, SMALL_NONE},   // 0x82C6 と
    {KIND_CONSONANT, 2, {'D', 'O'}, 0, SMALL_NONE},   // 0x82C7 ど
    {KIND_CONSONANT, 2, {'N', 'A'}, 0, SMALL_NONE},   // 0x82C8 な
    {KIND_CONSONANT, 2, {'N', 'I'}, 0, SMALL_NONE},   // 0x82C9 に
    {KIND_CONSONANT, 2, {'N', 'U'}, 0, SMALL_NONE},   // 0x82CA ぬ
    {KIND_CONSONANT, 2, {'N', 'E'}, 0, SMALL_NONE},   // 0x82CB ね
    {KIND_CONSONANT, 2, {'N', 'O'}, 0, SMALL_NONE},   // 0x82CC の
    {KIND_CONSONANT, 2, {'H', 'A'}, 0, SMALL_NONE},   // 0x82CD は
    {KIND_CONSONANT, 2, {'B', 'A'}, 0, SMALL_NONE},   // 0x82CE ば
    {KIND_CONSONANT, 2, {'P', 'A'}, 0, SMALL_NONE},   // 0x82CF ぱ
    {KIND_CONSONANT, 2, {'H', 'I'}, 0, SMALL_NONE},   // 0x82D0 ひ
    {KIND_CONSONANT, 2, {'B', 'I'}, 0, SMALL_NONE},   // 0x82D1 び
    {KIND_CONSONANT, 2, {'P', 'I'}, 0, SMALL_NONE},   // 0x82D2 ぴ
    {KIND_CONSONANT, 2, {'F', 'U'}, 0, SMALL_NONE},   // 0x82D3 ふ
    {KIND_CONSONANT, 2, {'B', 'U'}, 0, SMALL_NONE},   // 0x82D4 ぶ
    {KIND_CONSONANT, 2, {'P', 'U'}, 0, SMALL_NONE},   // 0x82D5 ぷ
    {KIND_CONSONANT, 2, {'H', 'E'}, 0, SMALL_NONE},   // 0x82D6 へ
    {KIND_CONSONANT, 2, {'B', 'E'}, 0, SMALL_NONE},   // 0x82D7 べ
    {KIND_CONSONANT, 2, {'P', 'E'}, 0, SMALL_NONE},   // 0x82D8 ぺ
    {KIND_CONSONANT, 2, {'H', 'O'}, 0, SMALL_NONE},   // 0x82D9 ほ
    {KIND_CONSONANT, 2, {'B', 'O'}, 0, SMALL_NONE},   // 0x82DA ぼ
    {KIND_CONSONANT, 2, {'P', 'O'}, 0, SMALL_NONE},   // 0x82DB ぽ
    {KIND_CONSONANT, 2, {'M', 'A'}, 0, SMALL_NONE},   // 0x82DC ま
    {KIND_CONSONANT, 2, {'M', 'I'}, 0, SMALL_NONE},   // 0x82DD み
    {KIND_CONSONANT, 2, {'M', 'U'}, 0, SMALL_NONE},   // 0x82DE む
    {KIND_CONSONANT, 2, {'M', 'E'}, 0, SMALL_NONE},   // 0x82DF め
    {KIND_CONSONANT, 2, {'M', 'O'}, 0, SMALL_NONE},   // 0x82E0 も
    {KIND_SMALL, 3, {'X', 'Y', 'A'}, 'A', SMALL_Y},   // 0x82E1 ゃ
    {KIND_CONSONANT, 2, {'Y', 'A'}, 0, SMALL_NONE},   // 0x82E2 や
    {KIND_SMALL, 3, {'X', 'Y', 'U'}, 'U', SMALL_Y},   // 0x82E3 ゅ
    {KIND_CONSONANT, 2, {'Y', 'U'}, 0, SMALL_NONE},   // 0x82E4 ゆ
    {KIND_SMALL, 3, {'X', 'Y', 'O'}, 'O', SMALL_Y},   // 0x82E5 ょ
    {KIND_CONSONANT, 2, {'Y', 'O'}, 0, SMALL_NONE},   // 0x82E6 よ
    {KIND_CONSONANT, 2, {'R', 'A'}, 0, SMALL_NONE},   // 0x82E7 ら
    {KIND_CONSONANT, 2, {'R', 'I'}, 0, SMALL_NONE},   // 0x82E8 り
    {KIND_CONSONANT, 2, {'R', 'U'}, 0, SMALL_NONE},   // 0x82E9 る
    {KIND_CONSONANT, 2, {'R', 'E'}, 0, SMALL_NONE},   // 0x82EA れ
    {KIND_CONSONANT, 2, {'R', 'O'}, 0, SMALL_NONE},   // 0x82EB ろ
    {KIND_SMALL, 3, {'X', 'W', 'A'}, 'A', SMALL_NONE},  // 0x82EC ゎ
    {KIND_CONSONANT, 2, {'W', 'A'}, 0, SMALL_NONE},   // 0x82ED わ
    {KIND_FIXED, 2, {'Y', 'I'}, 0, SMALL_NONE},       // 0x82EE ゐ
    {KIND_FIXED, 2, {'Y', 'E'}, 0, SMALL_NONE},       // 0x82EF ゑ
    {KIND_CONSONANT, 2, {'W', 'O'}, 0, SMALL_NONE},   // 0x82F0 を
    {KIND_FIXED, 1, {'N'}, 0, SMALL_NONE},            // 0x82F1 ん
    {KIND_CONSONANT, 2, {'V', 'U'}, 0, SMALL_NONE},   // 0x8394 ヴ
    {KIND_SMALL, 3, {'X', 'K', 'A'}, 'A', SMALL_NONE},  // 0x8395 ヵ
    {KIND_SMALL, 3, {'X', 'K', 'E'}, 'E', SMALL_NONE},  // 0x8396 ヶ
};

}  // namespace morvek
