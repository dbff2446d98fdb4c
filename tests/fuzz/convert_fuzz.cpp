// libFuzzer target over convert_stream. Besides "no crash" it checks what a
// wrong converter breaks: the output is that of the plain conversion, also
// in refills and output blocks of other sizes, and on the input read as
// mostly kana (where runs go on); kana-only input gives only
// letters of the style, at most four per kana; hiragana give exactly what the
// same katakana give.
//
// The first fuzz byte picks the letter style and the refill size; the rest
// is the input.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "converter/converter.h"
#include "tests/support.h"

namespace {

text_stream input_stream;
text_stream output_stream;

std::vector<unsigned char> convert(const unsigned char* data, std::size_t size, letter_style style,
                                   std::size_t first_chunk, std::size_t chunk, std::size_t out_block = 0) {
    std::vector<unsigned char> out(size * 4 + 16);
    open_memory_read(&input_stream, data, size, first_chunk, chunk);
    open_memory_write(&output_stream, out.data(), out.size(), out_block);
    convert_stream(&input_stream, &output_stream, style);
    close_text(&input_stream);
    if (!close_text(&output_stream)) std::abort();  // more than four bytes out per byte in
    out.resize(memory_written(&output_stream));
    return out;
}

// Hiragana 0x829F to 0x82F1 and the katakana-only ヴ ヵ ヶ, then ー.
constexpr int KANA_CHOICES = 83 + 3 + 1;

void put_kana(std::vector<unsigned char>& s, unsigned pick, bool katakana) {
    pick %= KANA_CHOICES;
    unsigned code;
    if (pick < 83) {
        code = 0x829F + pick;
        if (katakana) {
            unsigned t = code & 0xFF;
            code = t <= 0xDD ? 0x8300 + t - 0x5F : 0x8300 + t - 0x5E;
        }
    } else if (pick < 86) {
        code = 0x8394 + (pick - 83);
    } else {
        code = 0x815B;
    }
    s.push_back(static_cast<unsigned char>(code >> 8));
    s.push_back(static_cast<unsigned char>(code & 0xFF));
}

bool is_style_letter(const std::vector<unsigned char>& out, std::size_t& i, letter_style style) {
    bool wide = style >= STYLE_WIDE_LOWER;
    if (wide) {
        if (i + 1 >= out.size() || out[i] != 0x82) return false;
        unsigned t = out[i + 1];
        i += 2;
        return (t >= 0x60 && t <= 0x79) || (t >= 0x81 && t <= 0x9A);
    }
    unsigned c = out[i++];
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const letter_style style = static_cast<letter_style>(data[0] % 6);
    const std::size_t odd = 1 + 2 * (data[0] / 6 % 8);  // 1, 3, ..., 15
    const unsigned char* in = data + 1;
    const std::size_t n = size - 1;

    // The plain conversion's bytes, whatever the refill and output block sizes.
    const std::vector<unsigned char> whole = convert(in, n, style, 0, 0);
    const std::string want = reference_convert(std::string(reinterpret_cast<const char*>(in), n), style);
    if (std::string(whole.begin(), whole.end()) != want) std::abort();
    if (convert(in, n, style, 0, 1) != whole) std::abort();
    if (convert(in, n, style, odd, odd + 4) != whole) std::abort();
    if (convert(in, n, style, 0, 0, 4096 + odd) != whole) std::abort();

    // The same bytes read as mostly kana, runs broken now and then by a
    // change of script, an LF, a kanji or a blank: against the plain
    // conversion too.
    std::vector<unsigned char> mostly_kana;
    bool in_katakana = false;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned b = in[i];
        if (b < 232) {
            put_kana(mostly_kana, b, in_katakana);
        } else if (b < 244) {
            in_katakana = !in_katakana;
        } else if (b < 248) {
            mostly_kana.push_back(0x0A);
        } else if (b < 252) {
            mostly_kana.push_back(0x88);
            mostly_kana.push_back(0x9F);
        } else {
            mostly_kana.push_back(' ');
        }
    }
    const std::vector<unsigned char> dense = convert(mostly_kana.data(), mostly_kana.size(), style, 0, 0);
    if (std::string(dense.begin(), dense.end()) !=
        reference_convert(std::string(mostly_kana.begin(), mostly_kana.end()), style))
        std::abort();
    if (convert(mostly_kana.data(), mostly_kana.size(), style, odd, odd + 4, 4096 + odd) != dense) std::abort();

    // The same bytes read as kana: once as hiragana, once as katakana.
    std::vector<unsigned char> hiragana, katakana;
    std::size_t kana = 0, katakana_only = 0;
    for (std::size_t i = 0; i < n; ++i) {
        unsigned pick = in[i] % KANA_CHOICES;
        put_kana(hiragana, pick, false);
        put_kana(katakana, pick, true);
        kana += pick != 86;
        katakana_only += pick >= 83 && pick < 86;
    }
    const std::vector<unsigned char> from_hiragana = convert(hiragana.data(), hiragana.size(), style, 0, 0);
    std::size_t letters = 0;
    for (std::size_t i = 0; i < from_hiragana.size(); ++letters)
        if (!is_style_letter(from_hiragana, i, style)) std::abort();
    if (letters > 4 * kana) std::abort();
    // ヴ, ヵ and ヶ are katakana in both inputs and split the hiragana runs, so
    // the two agree only where none of them occurs.
    if (katakana_only == 0 &&
        convert(katakana.data(), katakana.size(), style, 0, 0) != from_hiragana)
        std::abort();
    return 0;
}
