#include "frontend/filter_table.h"

#include <string>

#include "morvek.h"

namespace morvek {
namespace {

// The kana by code point: ぁ to ん, then ヴ ヵ ヶ.
constexpr int KANA = 86;
unsigned kana_point(int i) { return i < 83 ? 0x3041 + i : 0x30F4 + (i - 83); }
bool katakana(unsigned point) { return point >= 0x30A0; }

// The small kana in hiragana (ぁ ぃ ぅ ぇ ぉ ゃ ゅ ょ ゎ, then ヵ ヶ, which
// only katakana has); katakana's are 0x60 further.
constexpr unsigned SMALL[] = {0x3041, 0x3043, 0x3045, 0x3047, 0x3049, 0x3083, 0x3085, 0x3087, 0x308E, 0x30F5, 0x30F6};
constexpr unsigned SMALL_TSU = 0x3063, LONG_VOWEL_MARK = 0x30FC, TO_KATAKANA = 0x60;

unsigned in_script(unsigned point, bool to_katakana) {
    return to_katakana && point < 0x30A0 ? point + TO_KATAKANA : point;
}

// A kana in the encoding: UTF-8, or its Shift-JIS code (the katakana row
// skips the second byte 0x7F).
void put(std::string& s, unsigned point, int encoding) {
    if (encoding == MORVEK_UTF8) {
        s += static_cast<char>(0xE0 | point >> 12);
        s += static_cast<char>(0x80 | (point >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point == LONG_VOWEL_MARK) {
        s += "\x81\x5b";
    } else if (point < 0x30A0) {
        s += '\x82';
        s += static_cast<char>(0x9F + (point - 0x3041));
    } else {
        const unsigned k = point - 0x30A1;
        s += '\x83';
        s += static_cast<char>(0x40 + k + (k >= 0x3F ? 1 : 0));
    }
}

std::string romaji(const std::string& kana, int style, int encoding) {
    std::string out(morvek_bound(kana.size(), encoding, 0), '\0');
    const ptrdiff_t n = morvek_convert(kana.data(), kana.size(), out.data(), out.size(), style, encoding, 0);
    out.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return out;
}

// A tab and the romaji of `kana`, appended on their own (GCC 12 warns
// wrongly of "x" + s).
void field(std::string& text, const std::string& kana, int style, int encoding) {
    text += '\t';
    text += romaji(kana, style, encoding);
}

}  // namespace

void write_table(file_stream* out, int style, int encoding, bool dos_text) {
    const char* line_end = dos_text ? "\r\n" : "\n";
    std::string text = "kana\talone";
    for (unsigned small : SMALL) {
        text += "\t";
        put(text, small, encoding);
    }
    text += "\t";
    put(text, SMALL_TSU, encoding);
    text += "+\t+";
    put(text, LONG_VOWEL_MARK, encoding);
    text += line_end;
    for (int i = 0; i < KANA; ++i) {
        const unsigned point = kana_point(i);
        const bool k = katakana(point);
        std::string kana;
        put(kana, point, encoding);
        text += kana;
        field(text, kana, style, encoding);
        for (unsigned small : SMALL) {
            std::string pair = kana;
            put(pair, in_script(small, k), encoding);
            field(text, pair, style, encoding);
        }
        std::string tsu;
        put(tsu, in_script(SMALL_TSU, k), encoding);
        tsu += kana;
        field(text, tsu, style, encoding);
        std::string marked = kana;
        put(marked, LONG_VOWEL_MARK, encoding);
        field(text, marked, style, encoding);
        text += line_end;
    }
    write_bytes(out, reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

}  // namespace morvek
