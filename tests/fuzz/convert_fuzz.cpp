// libFuzzer target over the library's API. Besides "no crash" it checks what
// a wrong converter breaks: every implementation of the pass gives the bytes
// of the plain conversion, whole and through a stream cut at the places the
// input picks, with room of just the bound, and writes nothing past it; the
// same bytes read as mostly kana (where runs go on) too; kana-only input
// gives only letters of the style, at most four per kana.
//
// The first fuzz byte picks the letter style, the encoding and the flag, the
// second the cuts and the room of the stream; the rest is the input.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support.h"

namespace morvek {
namespace {

// The text through a stream, cut every `step` bytes, each piece with room of
// just the bound and a guard after it.
std::string in_pieces(const std::string& in, const options& o, std::size_t first, std::size_t step) {
    morvek_stream* s = morvek_stream_new(o.style, o.encoding, o.flags);
    if (s == nullptr) std::abort();
    std::string out;
    std::vector<unsigned char> room;
    for (std::size_t at = 0; at < in.size();) {
        std::size_t n = at == 0 ? first : step;
        if (n == 0 || n > in.size() - at) n = in.size() - at;
        const std::size_t bound = morvek_bound(n, o.encoding, o.flags);
        room.assign(bound + 8, 0x5A);
        const std::ptrdiff_t w = morvek_stream_feed(s, in.data() + at, n, room.data(), bound);
        if (w < 0 || static_cast<std::size_t>(w) > bound) std::abort();
        for (std::size_t i = bound; i < room.size(); ++i)
            if (room[i] != 0x5A) std::abort();
        out.append(reinterpret_cast<const char*>(room.data()), static_cast<std::size_t>(w));
        at += n;
    }
    room.assign(morvek_bound(0, o.encoding, o.flags), 0);
    const std::ptrdiff_t w = morvek_stream_finish(s, room.data(), room.size());
    if (w < 0) std::abort();
    out.append(reinterpret_cast<const char*>(room.data()), static_cast<std::size_t>(w));
    morvek_stream_free(s);
    return out;
}

// One code of kana text for each pick: hiragana, katakana (or their UTF-8
// forms), ヴ ヵ ヶ, or ー.
void put_kana(std::string& s, unsigned pick, bool katakana, int encoding) {
    pick %= 83 + 3 + 1;
    unsigned point, code;
    if (pick < 83) {
        point = (katakana ? 0x30A1 : 0x3041) + pick;
        code = katakana ? 0x8340 + pick + (pick >= 63) : 0x829F + pick;
    } else if (pick < 86) {
        point = 0x30F4 + (pick - 83);
        code = 0x8394 + (pick - 83);
    } else {
        point = 0x30FC;
        code = 0x815B;
    }
    if (encoding == MORVEK_UTF8) {
        put_utf8(s, point);
    } else {
        s += static_cast<char>(code >> 8);
        s += static_cast<char>(code & 0xFF);
    }
}

bool is_style_letter(const std::string& out, std::size_t& i, letter_style style, int encoding) {
    if (style >= STYLE_WIDE_LOWER && encoding == MORVEK_UTF8) {
        if (i + 2 >= out.size() || static_cast<unsigned char>(out[i]) != 0xEF) return false;
        const unsigned b = static_cast<unsigned char>(out[i + 1]), t = static_cast<unsigned char>(out[i + 2]);
        i += 3;
        return (b == 0xBC && t >= 0xA1 && t <= 0xBA) || (b == 0xBD && t >= 0x81 && t <= 0x9A);
    }
    if (style >= STYLE_WIDE_LOWER) {
        if (i + 1 >= out.size() || static_cast<unsigned char>(out[i]) != 0x82) return false;
        const unsigned t = static_cast<unsigned char>(out[i + 1]);
        i += 2;
        return (t >= 0x60 && t <= 0x79) || (t >= 0x81 && t <= 0x9A);
    }
    const char c = out[i++];
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Every implementation gives the plain conversion's bytes for `in`: whole,
// in exactly its room, fed in pieces, and through the stream of any room
// with the pieces and the room the input picks.
void check(const std::string& in, const options& o, std::size_t first, std::size_t step, std::size_t room) {
    const std::string want = reference_convert(in, o);
    for_each_implementation([&](const char*) {
        if (convert(in, o) != want || convert(in, o, 0) != want) std::abort();
        if (morvek_output_size(in.data(), in.size(), o.style, o.encoding, o.flags) !=
            static_cast<std::ptrdiff_t>(want.size()))
            std::abort();
        std::vector<unsigned char> exact(want.size() + 1);
        if (morvek_convert(in.data(), in.size(), exact.data(), want.size(), o.style, o.encoding, o.flags) !=
                static_cast<std::ptrdiff_t>(want.size()) ||
            std::string(exact.begin(), exact.end() - 1) != want)
            std::abort();
        if (in_pieces(in, o, first, step) != want) std::abort();
        if (in_pieces(in, o, 0, 1) != want) std::abort();
        if (convert_streamed(in, o, first, step, room) != want) std::abort();
    });
}

}  // namespace
}  // namespace morvek

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace morvek;
    if (size < 2) return 0;
    const options o{static_cast<letter_style>(data[0] % 6), data[0] / 6 % 2 == 0 ? MORVEK_SHIFT_JIS : MORVEK_UTF8,
                    data[0] / 12 % 2 == 0 ? MORVEK_DOS_TEXT : 0u};
    const std::size_t first = data[1] % 16, step = 1 + data[1] / 16 * 37, room = 1 + data[1] % 23;
    const std::string in(reinterpret_cast<const char*>(data + 2), size - 2);
    check(in, o, first, step, room);

    // The same bytes read as mostly kana, runs broken now and then by a
    // change of script, an LF, a kanji or a blank.
    std::string mostly_kana;
    bool in_katakana = false;
    for (unsigned char b : in) {
        if (b < 232)
            put_kana(mostly_kana, b, in_katakana, o.encoding);
        else if (b < 244)
            in_katakana = !in_katakana;
        else if (b < 248)
            mostly_kana += '\n';
        else if (b < 252)
            mostly_kana += o.encoding == MORVEK_UTF8 ? "\xe6\x9c\xac" : "\x96\x7b";  // 本
        else
            mostly_kana += ' ';
    }
    check(mostly_kana, o, first, step, room);

    // Read as kana only: letters of the style, at most four for each kana.
    std::string kana;
    std::size_t codes = 0;
    for (unsigned char b : in) {
        put_kana(kana, b, b & 1, o.encoding);
        codes += b % 87 != 86;
    }
    const std::string out = convert(kana, o);
    std::size_t letters = 0;
    for (std::size_t i = 0; i < out.size(); ++letters)
        if (!is_style_letter(out, i, o.style, o.encoding)) std::abort();
    if (letters > 4 * codes) std::abort();
    return 0;
}
