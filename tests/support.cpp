#include "tests/support.h"

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>
#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

#include "converter/kana_rules.h"

namespace morvek {

inline constexpr unsigned LONG_VOWEL_MARK = 0x815B;

namespace {

#ifdef _WIN32
// Windows' own code page 932 (Shift-JIS), through UTF-16.
std::string recode(const char* to, const char*, const std::string& text, bool* ok) {
    const bool to_sjis = std::strcmp(to, "UTF-8") != 0;
    const UINT from_cp = to_sjis ? CP_UTF8 : 932, to_cp = to_sjis ? 932 : CP_UTF8;
    *ok = true;
    if (text.empty()) return text;
    const int n = static_cast<int>(text.size());
    std::wstring w(text.size(), L'\0');
    const int wn = MultiByteToWideChar(from_cp, MB_ERR_INVALID_CHARS, text.data(), n, w.data(), n);
    if (wn <= 0) {
        *ok = false;
        return "";
    }
    std::string out(text.size() * 4, '\0');
    BOOL lossy = FALSE;
    const int on = WideCharToMultiByte(to_cp, to_sjis ? WC_NO_BEST_FIT_CHARS : 0, w.data(), wn, out.data(),
                                       static_cast<int>(out.size()), nullptr, to_sjis ? &lossy : nullptr);
    *ok = on > 0 && !lossy;
    out.resize(on > 0 ? static_cast<std::size_t>(on) : 0);
    return out;
}
#else
std::string recode(const char* to, const char* from, const std::string& text, bool* ok) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        std::perror("iconv_open");
        std::abort();
    }
    std::string out(text.size() * 4 + 16, '\0');
    char* src = const_cast<char*>(text.data());
    std::size_t src_left = text.size();
    char* dst = out.data();
    std::size_t dst_left = out.size();
    std::size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
    iconv_close(cd);
    *ok = r != static_cast<std::size_t>(-1) && src_left == 0;
    out.resize(out.size() - dst_left);
    return out;
}
#endif

}  // namespace

std::string sjis(const std::string& utf8) {
    bool ok;
    std::string out = recode("SHIFT_JIS", "UTF-8", utf8, &ok);
    if (!ok) {
        std::fprintf(stderr, "no Shift-JIS for: %s\n", utf8.c_str());
        std::abort();
    }
    return out;
}

std::string utf8_of_sjis(const std::string& bytes, bool* ok) {
    return recode("UTF-8", "SHIFT_JIS", bytes, ok);
}

std::string cp932(const std::string& utf8, bool* ok) { return recode("CP932", "UTF-8", utf8, ok); }

std::string utf8_of_cp932(const std::string& bytes, bool* ok) { return recode("UTF-8", "CP932", bytes, ok); }

void put_utf8(std::string& s, unsigned point) {
    if (point < 0x80) {
        s += static_cast<char>(point);
    } else if (point < 0x800) {
        s += static_cast<char>(0xC0 | point >> 6);
        s += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | point >> 12);
        s += static_cast<char>(0x80 | (point >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (point & 0x3F));
    }
}

std::string hex(const std::string& bytes) {
    std::string out;
    char buf[4];
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, "%02X ", c);
        out += buf;
    }
    if (!out.empty()) out.pop_back();
    return out;
}

std::string convert(const std::string& in, const options& o, std::size_t extra_room) {
    std::vector<unsigned char> out(morvek_bound(in.size(), o.encoding, o.flags) + extra_room);
    const std::ptrdiff_t n = morvek_convert(in.data(), in.size(), out.data(), out.size(), o.style, o.encoding, o.flags);
    if (n < 0) return "<error " + std::to_string(n) + ">";
    return std::string(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(n));
}

std::string convert_in_pieces(const std::string& in, const options& o, std::size_t first, std::size_t piece,
                              std::size_t extra_room) {
    morvek_stream* s = morvek_stream_new(o.style, o.encoding, o.flags);
    std::string result;
    std::vector<unsigned char> out;
    auto put = [&](std::ptrdiff_t n) {
        if (n < 0) result += "<error " + std::to_string(n) + ">";
        else result.append(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(n));
    };
    std::size_t at = 0;
    while (at < in.size()) {
        std::size_t n = at == 0 && first != 0 ? first : piece;
        if (n == 0 || n > in.size() - at) n = in.size() - at;
        // Room of just the bound, or more; the bytes past it must stay.
        out.assign(morvek_bound(n, o.encoding, o.flags) + extra_room + 16, 0xA5);
        put(morvek_stream_feed(s, in.data() + at, n, out.data(), out.size() - 16));
        for (std::size_t i = out.size() - 16; i < out.size(); ++i)
            if (out[i] != 0xA5) result += "<written past the room>";
        at += n;
    }
    out.assign(morvek_bound(0, o.encoding, o.flags), 0);
    put(morvek_stream_finish(s, out.data(), out.size()));
    morvek_stream_free(s);
    return result;
}

std::string convert_streamed(const std::string& in, const options& o, std::size_t first, std::size_t piece,
                             std::size_t room) {
    morvek_stream* s = morvek_stream_new(o.style, o.encoding, o.flags);
    std::string result;
    std::vector<unsigned char> out(room + 16);
    // Each call hands out at least a byte or takes one: far fewer calls than
    // this mean a stream that makes no progress.
    std::size_t calls_left = 4 * (in.size() + 64) * 4 + 64;
    std::size_t at = 0;
    do {
        std::size_t n = at == 0 && first != 0 ? first : piece;
        if (n == 0 || n > in.size() - at) n = in.size() - at;
        const bool end = at + n == in.size();
        morvek_in i = {in.data() + at, n, 0};
        for (;;) {
            if (calls_left-- == 0) return result + "<no progress>";
            std::fill(out.begin(), out.end(), 0xA5);
            morvek_out u = {out.data(), room, 0};
            const int r = morvek_stream_convert(s, &i, &u, end);
            for (std::size_t k = room; k < out.size(); ++k)
                if (out[k] != 0xA5) return result + "<written past the room>";
            if (r < 0) return result + "<error " + std::to_string(r) + ">";
            result.append(reinterpret_cast<const char*>(out.data()), u.pos);
            if (r == MORVEK_MORE_OUTPUT) {
                if (u.pos != room) return result + "<more output with room left>";
                continue;
            }
            if (r != 0) return result + "<returned " + std::to_string(r) + ">";
            if (i.pos != n) return result + "<input left>";
            break;
        }
        at += n;
    } while (at < in.size());
    morvek_stream_free(s);
    return result;
}

std::string styled(const std::string& upper, letter_style style, int encoding) {
    std::string out;
    for (std::size_t i = 0; i < upper.size(); ++i) {
        bool first = i == 0;
        unsigned char x = static_cast<unsigned char>(upper[i]);
        bool lower = style == STYLE_LOWER || style == STYLE_WIDE_LOWER ||
                     (!first && (style == STYLE_CAPITAL || style == STYLE_WIDE_CAPITAL));
        bool wide = style >= STYLE_WIDE_LOWER;
        if (wide && encoding == MORVEK_UTF8) {
            // U+FF21 is a full-width A, U+FF41 a full-width a.
            const unsigned point = (lower ? 0xFF41 : 0xFF21) + (x - 'A');
            out += static_cast<char>(0xE0 | point >> 12);
            out += static_cast<char>(0x80 | (point >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (point & 0x3F));
        } else if (wide) {
            out += '\x82';
            out += static_cast<char>(lower ? x + 0x40 : x + 0x1F);
        } else {
            out += static_cast<char>(lower ? x + 0x20 : x);
        }
    }
    return out;
}

namespace {

// The hiragana code of the katakana 0x83 t (ヴ, ヵ and ヶ as themselves), or 0.
unsigned folded_katakana(unsigned t) {
    if (t >= 0x40 && t <= 0x7F) return 0x8200 + t + 0x5F - (t == 0x7F);
    if (t >= 0x80 && t <= 0x93) return 0x8200 + t + 0x5E;
    if (t >= 0x94 && t <= 0x96) return 0x8300 + t;
    return 0;
}

// One code of the text at i: its length, and its kana as the Shift-JIS code
// of the rules (0 for none) or the long-vowel mark.
struct code_at {
    std::size_t length;
    unsigned kana;
    bool katakana;
    bool mark;
};

code_at sjis_code(const std::string& in, std::size_t i) {
    const unsigned b = static_cast<unsigned char>(in[i]);
    const bool lead = (b >= 0x81 && b <= 0x9F) || b >= 0xE0;
    if (!lead || i + 1 == in.size()) return {1, 0, false, false};
    const unsigned t = static_cast<unsigned char>(in[i + 1]);
    if (((b << 8) | t) == LONG_VOWEL_MARK) return {2, 0, false, true};
    if (b == 0x82 && t >= 0x9F && t <= 0xF1) return {2, 0x8200 + t, false, false};
    if (b == 0x83) return {2, folded_katakana(t), true, false};
    return {2, 0, false, false};
}

code_at utf8_code(const std::string& in, std::size_t i) {
    if (i + 2 >= in.size() || static_cast<unsigned char>(in[i]) != 0xE3) return {1, 0, false, false};
    const unsigned s = static_cast<unsigned char>(in[i + 1]), t = static_cast<unsigned char>(in[i + 2]);
    if ((s & 0xC0) != 0x80 || (t & 0xC0) != 0x80) return {1, 0, false, false};
    const unsigned point = 0x3000 | (s & 0x3F) << 6 | (t & 0x3F);
    if (point == 0x30FC) return {3, 0, false, true};
    if (point >= 0x3041 && point <= 0x3093) return {3, 0x829F + point - 0x3041, false, false};
    if (point >= 0x30A1 && point <= 0x30F6) {
        const unsigned k = point - 0x30A1;
        return {3, folded_katakana(0x40 + k + (k >= 0x3F)), true, false};
    }
    return {1, 0, false, false};
}

}  // namespace

std::string reference_convert(const std::string& raw, const options& o) {
    const bool dos = (o.flags & MORVEK_DOS_TEXT) != 0;
    // The text conversion on reading: a CR is dropped and the byte after it
    // kept unchecked; a Ctrl-Z ends the input.
    std::string in;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (dos && raw[i] == '\r') {
            if (++i == raw.size()) break;
        } else if (dos && raw[i] == '\x1a') {
            break;
        }
        in += raw[i];
    }
    std::string out, run;
    auto p = std::make_unique<pending_romaji>();
    start_romaji(p.get());
    auto flush = [&] {
        run.append(reinterpret_cast<const char*>(p->romaji_buffer), p->romaji_len);
        out += styled(run, o.style, o.encoding);
        run.clear();
        start_romaji(p.get());
    };
    auto put = [&](char c) {
        if (dos && c == '\n') out += '\r';
        out += c;
    };
    bool katakana_run = false;
    for (std::size_t i = 0; i < in.size();) {
        const code_at c = o.encoding == MORVEK_UTF8 ? utf8_code(in, i) : sjis_code(in, i);
        const std::size_t at = i;
        i += c.length;
        if (c.mark) continue;
        if (c.kana == 0 || c.katakana != katakana_run) flush();
        katakana_run = c.katakana;
        if (c.kana == 0) {
            for (std::size_t k = at; k < i; ++k) put(in[k]);
            continue;
        }
        apply_kana_rules(p.get(), c.kana);
        // No bound on a run: all but the letters the rules can reach move on.
        if (p->romaji_len > ROMAJI_CAPACITY - 8) {
            const int moved = p->romaji_len - 8;
            run.append(reinterpret_cast<const char*>(p->romaji_buffer), static_cast<std::size_t>(moved));
            std::memmove(p->romaji_buffer, p->romaji_buffer + moved, 8);
            p->romaji_len = 8;
        }
    }
    flush();
    return out;
}

}  // namespace morvek
