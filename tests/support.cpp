#include "tests/support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

#include "converter/kana_rules.h"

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

std::string convert(const std::string& in, letter_style style, std::size_t first_chunk,
                    std::size_t chunk, std::size_t out_block) {
    auto input = std::make_unique<text_stream>();
    auto output = std::make_unique<text_stream>();
    // Each input byte gives at most four output bytes (a small tsu: two bytes,
    // four full-width letters).
    std::vector<unsigned char> dst(in.size() * 4 + 16);
    open_memory_read(input.get(), reinterpret_cast<const unsigned char*>(in.data()), in.size(),
                     first_chunk, chunk);
    open_memory_write(output.get(), dst.data(), dst.size(), out_block);
    convert_stream(input.get(), output.get(), style);
    close_text(input.get());
    if (!close_text(output.get())) return "<output overflow>";
    return std::string(reinterpret_cast<const char*>(dst.data()), memory_written(output.get()));
}

std::string styled(const std::string& upper, letter_style style) {
    std::string out;
    for (std::size_t i = 0; i < upper.size(); ++i) {
        bool first = i == 0;
        unsigned char x = static_cast<unsigned char>(upper[i]);
        bool lower = style == STYLE_LOWER || style == STYLE_WIDE_LOWER ||
                     (!first && (style == STYLE_CAPITAL || style == STYLE_WIDE_CAPITAL));
        bool wide = style >= STYLE_WIDE_LOWER;
        if (wide) {
            out += '\x82';
            out += static_cast<char>(lower ? x + 0x40 : x + 0x1F);
        } else {
            out += static_cast<char>(lower ? x + 0x20 : x);
        }
    }
    return out;
}

std::string reference_convert(const std::string& raw, letter_style style) {
    // The text conversion on reading: a CR is dropped and the byte after it
    // kept unchecked; a Ctrl-Z ends the input.
    std::string in;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\r') {
            if (++i == raw.size()) break;
        } else if (raw[i] == '\x1a') {
            break;
        }
        in += raw[i];
    }
    std::string out, run;
    auto p = std::make_unique<pending_romaji>();
    start_romaji(p.get());
    auto flush = [&] {
        run.append(reinterpret_cast<const char*>(p->romaji_buffer), p->romaji_len);
        out += styled(run, style);
        run.clear();
        start_romaji(p.get());
    };
    auto put = [&](unsigned char c) {
        if (c == '\n') out += '\r';
        out += static_cast<char>(c);
    };
    bool katakana_run = false;
    for (std::size_t i = 0; i < in.size();) {
        const unsigned b = static_cast<unsigned char>(in[i]);
        const bool lead = (b >= 0x81 && b <= 0x9F) || b >= 0xE0;
        if (!lead || i + 1 == in.size()) {
            flush();
            put(static_cast<unsigned char>(b));
            ++i;
            continue;
        }
        const unsigned t = static_cast<unsigned char>(in[i + 1]);
        i += 2;
        if (((b << 8) | t) == LONG_VOWEL_MARK) continue;
        // The kana as its hiragana code (ヴ, ヵ and ヶ as themselves), or 0.
        unsigned kana = 0;
        if (b == 0x82 && t >= 0x9F && t <= 0xF1) kana = 0x8200 + t;
        if (b == 0x83 && t >= 0x40 && t <= 0x7F) kana = 0x8200 + t + 0x5F - (t == 0x7F);
        if (b == 0x83 && t >= 0x80 && t <= 0x93) kana = 0x8200 + t + 0x5E;
        if (b == 0x83 && t >= 0x94 && t <= 0x96) kana = 0x8300 + t;
        if (kana == 0 || (b == 0x83) != katakana_run) flush();
        katakana_run = b == 0x83;
        if (kana == 0) {
            put(static_cast<unsigned char>(b));
            put(static_cast<unsigned char>(t));
            continue;
        }
        apply_kana_rules(p.get(), kana);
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
