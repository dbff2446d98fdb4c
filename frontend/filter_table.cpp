#include "frontend/filter_table.h"

#include <cstddef>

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

// A few kana in the encoding: at most three codes of three bytes.
struct kana_text {
    char bytes[16];
    std::size_t size;
};

// A kana appended in the encoding: UTF-8, or its Shift-JIS code (the
// katakana row skips the second byte 0x7F).
void put(kana_text* t, unsigned point, int encoding) {
    char* p = t->bytes + t->size;
    if (encoding == MORVEK_UTF8) {
        p[0] = static_cast<char>(0xE0 | point >> 12);
        p[1] = static_cast<char>(0x80 | (point >> 6 & 0x3F));
        p[2] = static_cast<char>(0x80 | (point & 0x3F));
        t->size += 3;
        return;
    }
    if (point == LONG_VOWEL_MARK) {
        p[0] = '\x81';
        p[1] = '\x5b';
    } else if (point < 0x30A0) {
        p[0] = '\x82';
        p[1] = static_cast<char>(0x9F + (point - 0x3041));
    } else {
        const unsigned k = point - 0x30A1;
        p[0] = '\x83';
        p[1] = static_cast<char>(0x40 + k + (k >= 0x3F ? 1 : 0));
    }
    t->size += 2;
}

kana_text of(unsigned first, unsigned second, int encoding) {
    kana_text t{};
    put(&t, first, encoding);
    if (second != 0) put(&t, second, encoding);
    return t;
}

void write_text(file_stream* out, const char* p, std::size_t n) {
    write_bytes(out, reinterpret_cast<const unsigned char*>(p), n);
}

void write_kana(file_stream* out, const kana_text& t) { write_text(out, t.bytes, t.size); }

// A tab and the romaji of `t`, as the converter writes them.
void write_field(file_stream* out, const kana_text& t, int style, int encoding) {
    char romaji[64];
    const ptrdiff_t n = morvek_convert(t.bytes, t.size, romaji, sizeof romaji, style, encoding, 0);
    write_text(out, "\t", 1);
    if (n > 0) write_text(out, romaji, static_cast<std::size_t>(n));
}

}  // namespace

void write_table(file_stream* out, int style, int encoding, bool dos_text) {
    const char* line_end = dos_text ? "\r\n" : "\n";
    const std::size_t line_end_size = dos_text ? 2 : 1;
    write_text(out, "kana\talone", 10);
    for (unsigned small : SMALL) {
        write_text(out, "\t", 1);
        write_kana(out, of(small, 0, encoding));
    }
    write_text(out, "\t", 1);
    write_kana(out, of(SMALL_TSU, 0, encoding));
    write_text(out, "+\t+", 3);
    write_kana(out, of(LONG_VOWEL_MARK, 0, encoding));
    write_text(out, line_end, line_end_size);
    for (int i = 0; i < KANA; ++i) {
        const unsigned point = kana_point(i);
        const bool k = katakana(point);
        write_kana(out, of(point, 0, encoding));
        write_field(out, of(point, 0, encoding), style, encoding);
        for (unsigned small : SMALL) write_field(out, of(point, in_script(small, k), encoding), style, encoding);
        write_field(out, of(in_script(SMALL_TSU, k), point, encoding), style, encoding);
        write_field(out, of(point, LONG_VOWEL_MARK, encoding), style, encoding);
        write_text(out, line_end, line_end_size);
    }
}

}  // namespace morvek
