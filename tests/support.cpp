/*
 * Helpers that recode text with the host's own converter, drive the library whole or in pieces,
 * and convert by a second, simple path to compare with. The drivers put errors and broken promises
 * into the returned text, such as "<input left>", so a comparison with the expected string fails
 * and shows the cause. The reference path cleans the input, reads it code by code and gathers each
 * run in upper-case letters. It styles a run only when the run ends, because a later kana may
 * still rewrite its last letters.
 */
#include "tests/support.h"

#include <algorithm>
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


namespace morvek {


namespace {

#ifdef _WIN32
// Windows' own code page 932 (Shift-JIS), through UTF-16.
std::string recode(const char* to, const char*, const std::string& text, bool* ok) {
    // Only the target name is looked at: anything but UTF-8 means code page 932, so sjis and cp932
    // convert alike on Windows.
    const bool to_sjis = std::strcmp(to, "UTF-8") != 0;
    const UINT from_cp = to_sjis ? CP_UTF8 : 932, to_cp = to_sjis ? 932 : CP_UTF8;
    *ok = true;
    // MultiByteToWideChar treats a length of zero as an error, so empty text is answered here.
    if (text.empty()) return text;
    const int n = static_cast<int>(text.size());
    // One UTF-16 unit per byte is enough: a four-byte UTF-8 character takes two units, and a code
    // page 932 character never takes more units than bytes.
    std::wstring w(text.size(), L'\0');
    const int wn = MultiByteToWideChar(from_cp, MB_ERR_INVALID_CHARS, text.data(), n, w.data(), n);
    if (wn <= 0) {
        *ok = false;
        return "";
    }
    // Four bytes per input byte cover the growth: a half-width katakana is one byte in code page
    // 932 and three in UTF-8.
    std::string out(text.size() * 4, '\0');
    BOOL lossy = FALSE;
    // Towards 932, a character without a code there sets lossy instead of turning into a
    // look-alike. For UTF-8 the function accepts no such pointer, so null is passed.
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
    // The 16 extra bytes keep the buffer from being empty when the text is.
    std::string out(text.size() * 4 + 16, '\0');
    char* src = const_cast<char*>(text.data());
    std::size_t src_left = text.size();
    char* dst = out.data();
    std::size_t dst_left = out.size();
    // iconv advances the pointers and counts down what is left, so the length written is the room
    // less dst_left. On a failure the text converted so far is still returned, with ok false.
    std::size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
    iconv_close(cd);
    *ok = r != static_cast<std::size_t>(-1) && src_left == 0;
    out.resize(out.size() - dst_left);
    return out;
}
#endif

}  // namespace

// For text that must have a Shift-JIS form: failure stops the whole test program, where the
// functions below report it through ok.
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

// Takes points up to U+FFFF, which need at most three bytes. U+30FC gives E3 83 BC: 3 from the top
// four bits, then 03 and 3C from the two groups of six.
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
    // Exactly two digits, a blank and the terminator.
    char buf[4];
    for (unsigned char c : bytes) {
        std::snprintf(buf, sizeof buf, "%02X ", c);
        out += buf;
    }
    if (!out.empty()) out.pop_back();
    return out;
}

// The output has room of the bound plus extra_room; with extra_room 0 the conversion must manage
// with the bound alone.
std::string convert(const std::string& in, const options& o, std::size_t extra_room) {
    std::vector<unsigned char> out(morvek_bound(in.size(), o.encoding, o.flags) + extra_room);
    const std::ptrdiff_t n = morvek_convert(in.data(), in.size(), out.data(), out.size(), o.style, o.encoding, o.flags);
    if (n < 0) return "<error " + std::to_string(n) + ">";
    return std::string(reinterpret_cast<const char*>(out.data()), static_cast<std::size_t>(n));
}

// Feeds the stream piece by piece, then finishes it to collect the letters it still holds. A first
// of 0 makes the first piece as long as the others, and a piece of 0 hands over all that is left.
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
        // The stream is told of 16 bytes fewer than there are; those 16 form the guard checked
        // below.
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

// Drives the stream with the same small output room on every call, whatever the bound is. Each
// piece is offered until it is used up, and i is kept across the repeated calls so that its pos
// carries on from where the last call stopped.
std::string convert_streamed(const std::string& in, const options& o, std::size_t first, std::size_t piece,
                             std::size_t room) {
    morvek_stream* s = morvek_stream_new(o.style, o.encoding, o.flags);
    std::string result;
    std::vector<unsigned char> out(room + 16);
    // Each call hands out at least a byte or takes one: far fewer calls than
    // this mean a stream that makes no progress.
    std::size_t calls_left = 4 * (in.size() + 64) * 4 + 64;
    std::size_t at = 0;
    // The body runs once even for empty input, so the stream still gets a call with end set.
    do {
        std::size_t n = at == 0 && first != 0 ? first : piece;
        if (n == 0 || n > in.size() - at) n = in.size() - at;
        // Stays true while the last piece is repeated, so the held letters can come out over
        // several calls.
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
                // Asking for more output is accepted only when the room was filled completely.
                if (u.pos != room) return result + "<more output with room left>";
                continue;
            }
            if (r != 0) return result + "<returned " + std::to_string(r) + ">";
            // A return of 0 must mean that the whole piece was taken, since the next round starts
            // after it.
            if (i.pos != n) return result + "<input left>";
            break;
        }
        at += n;
    } while (at < in.size());
    morvek_stream_free(s);
    return result;
}

// Treats upper as one run, so the capital styles raise only its very first letter. It must hold
// only A to Z, because the letters are shifted by plain addition.
std::string styled(const std::string& upper, letter_style style, int encoding) {
    std::string out;
    for (std::size_t i = 0; i < upper.size(); ++i) {
        bool first = i == 0;
        unsigned char x = static_cast<unsigned char>(upper[i]);
        bool lower = style == STYLE_LOWER || style == STYLE_WIDE_LOWER ||
                     (!first && (style == STYLE_CAPITAL || style == STYLE_WIDE_CAPITAL));
        // Relies on the wide styles having the highest values in letter_style.
        bool wide = style >= STYLE_WIDE_LOWER;
        if (wide && encoding == MORVEK_UTF8) {
            // U+FF21 is a full-width A, U+FF41 a full-width a.
            const unsigned point = (lower ? 0xFF41 : 0xFF21) + (x - 'A');
            out += static_cast<char>(0xE0 | point >> 12);
            out += static_cast<char>(0x80 | (point >> 6 & 0x3F));
            out += static_cast<char>(0x80 | (point & 0x3F));
        } else if (wide) {
            out += '\x82';
            // In Shift-JIS the wide A is 82 60 and the wide a is 82 81: 0x41 + 0x1F = 0x60 and
            // 0x41 + 0x40 = 0x81.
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
    // Shift-JIS skips the trail byte 0x7F, so the distance to the hiragana drops by one after it:
    // 0x7E gives 0x82DD and 0x80 gives 0x82DE. 0x7F itself gives the same code as 0x7E.
    if (t >= 0x40 && t <= 0x7F) return 0x8200 + t + 0x5F - (t == 0x7F);
    if (t >= 0x80 && t <= 0x93) return 0x8200 + t + 0x5E;
    if (t >= 0x94 && t <= 0x96) return 0x8300 + t;
    return 0;
}

// One code of the text at i: its length, and its kana as the Shift-JIS code
// of the rules (0 for none) or the long-vowel mark.
struct code_at {
    // In bytes and at least 1, so the loop that reads the codes moves on.
    std::size_t length;
    unsigned kana;
    // Counts only when kana is not 0: a change from one script to the other ends the run.
    bool katakana;
    bool mark;
};

code_at sjis_code(const std::string& in, std::size_t i) {
    const unsigned b = static_cast<unsigned char>(in[i]);
    const bool lead = (b >= 0x81 && b <= 0x9F) || b >= 0xE0;
    // A lead byte at the very end has no partner and passes as a single byte.
    if (!lead || i + 1 == in.size()) return {1, 0, false, false};
    const unsigned t = static_cast<unsigned char>(in[i + 1]);
    if (b == 0x81 && t == 0x5B) return {2, 0, false, true};  // ー
    if (b == 0x82 && t >= 0x9F && t <= 0xF1) return {2, 0x8200 + t, false, false};
    if (b == 0x83) return {2, folded_katakana(t), true, false};
    // Other two-byte codes are taken whole; otherwise their second byte could be read as the lead
    // of a kana.
    return {2, 0, false, false};
}

code_at utf8_code(const std::string& in, std::size_t i) {
    // The kana sought here all start with E3. Other text goes by single bytes, which does no harm,
    // as the bytes are copied unchanged and no continuation byte equals E3.
    if (i + 2 >= in.size() || static_cast<unsigned char>(in[i]) != 0xE3) return {1, 0, false, false};
    const unsigned s = static_cast<unsigned char>(in[i + 1]), t = static_cast<unsigned char>(in[i + 2]);
    if ((s & 0xC0) != 0x80 || (t & 0xC0) != 0x80) return {1, 0, false, false};
    const unsigned point = 0x3000 | (s & 0x3F) << 6 | (t & 0x3F);
    if (point == 0x30FC) return {3, 0, false, true};
    if (point >= 0x3041 && point <= 0x3093) return {3, 0x829F + point - 0x3041, false, false};
    if (point >= 0x30A1 && point <= 0x30F6) {
        const unsigned k = point - 0x30A1;
        // The added 1 steps over 0x7F: U+30E0 has k = 0x3F, becomes 0x80 and folds to 0x82DE.
        return {3, folded_katakana(0x40 + k + (k >= 0x3F)), true, false};
    }
    return {1, 0, false, false};
}

// The kana rules, written here from the rules as they read and apart from
// the converter's own tables, on the upper-case letters of one run. Each kana
// in Shift-JIS code order (ぁ to ん, then ヴ, ヵ, ヶ) with its letters.
const char* const KANA_LETTERS[86] = {
    "XA",  "A",  "XI",  "I",   "XU",  "U",  "XE",  "E",  "XO",  "O",  "KA", "GA", "KI", "GI", "KU", "GU", "KE",
    "GE",  "KO", "GO",  "SA",  "ZA",  "SHI", "JI", "SU", "ZU",  "SE", "ZE", "SO", "ZO", "TA", "DA", "CHI", "JI",
    "XTSU", "TSU", "ZU", "TE", "DE",  "TO", "DO",  "NA", "NI",  "NU", "NE", "NO", "HA", "BA", "PA", "HI", "BI",
    "PI",  "FU", "BU",  "PU",  "HE",  "BE", "PE",  "HO", "BO",  "PO", "MA", "MI", "MU", "ME", "MO", "XYA", "YA",
    "XYU", "YU", "XYO", "YO",  "RA",  "RI", "RU",  "RE", "RO",  "XWA", "WA", "YI", "YE", "WO", "N",  "VU", "XKA",
    "XKE",
};

bool ends_with(const std::string& run, const std::string& ending) {
    return run.size() >= ending.size() && run.compare(run.size() - ending.size(), ending.size(), ending) == 0;
}

// A small kana's joins, tested in order: an ending and what it becomes.
struct join {
    const char* ending;
    const char* becomes;
};

// The order matters where one ending is the tail of another: SHI and CHI come before HI, or SHI
// with XYA would become SHYA instead of SHA.
std::vector<join> joins_of(const std::string& small) {
    if (small == "XA") return {{"FU", "FA"}, {"VU", "VA"}};
    if (small == "XI") return {{"FU", "FI"}, {"VU", "VI"}};
    if (small == "XU") return {{"DO", "DU"}, {"TO", "TU"}};
    if (small == "XE") return {{"FU", "FE"}, {"SHI", "SHE"}, {"JI", "JE"}, {"CHI", "CHE"}, {"VU", "VE"}};
    if (small == "XO") return {{"FU", "FO"}, {"VU", "VO"}};
    if (small == "XYA") return {{"KI", "KYA"}, {"SHI", "SHA"}, {"CHI", "CHA"}, {"NI", "NYA"}, {"HI", "HYA"}, {"MI", "MYA"},
                                {"RI", "RYA"}, {"GI", "GYA"}, {"JI", "JA"},   {"BI", "BYA"}, {"PI", "PYA"}};
    if (small == "XYU") return {{"KI", "KYU"}, {"SHI", "SHU"}, {"CHI", "CHU"}, {"NI", "NYU"}, {"HI", "HYU"}, {"MI", "MYU"},
                                {"RI", "RYU"}, {"GI", "GYU"}, {"JI", "JU"},   {"BI", "BYU"}, {"PI", "PYU"}};
    if (small == "XYO") return {{"KI", "KYO"}, {"SHI", "SHO"}, {"CHI", "CHO"}, {"NI", "NYO"}, {"HI", "HYO"}, {"MI", "MYO"},
                                {"RI", "RYO"}, {"GI", "GYO"}, {"JI", "JO"},   {"BI", "BYO"}, {"PI", "PYO"}};
    return {};  // XWA, XKA, XKE join nothing
}

// One kana, by its Shift-JIS code, applied to the letters of the run.
void apply_rules(std::string& run, unsigned code) {
    // Hiragana fill places 0 to 82 of the table, and 0x8394 to 0x8396 the places 83 to 85.
    const std::string letters = KANA_LETTERS[code >= 0x8394 ? 83 + (code - 0x8394) : code - 0x829F];
    if (letters == "XTSU") {
        // Small tsu is just added, even after another: っっか gives XTSUKKA, as the consonant uses up
        // only the last one.
        run += letters;
    } else if (letters == "A" || letters == "I" || letters == "U" || letters == "E" || letters == "O") {
        // A vowel that lengthens the one before is dropped (い after E, う after O too).
        const char last = run.empty() ? 0 : run.back();
        // こう gives KO and けい gives KE. The test sees only the last letter, so う after a pending
        // XTSU is dropped as well.
        const bool drop = last == letters[0] || (letters == "I" && last == 'E') || (letters == "U" && last == 'O');
        if (!drop) run += letters;
    } else if (letters == "YI" || letters == "YE" || letters == "N") {
        // These come before the doubling below, so a small tsu in front stays: っん gives XTSUN.
        run += letters;
    } else if (letters[0] == 'X') {
        for (const join& j : joins_of(letters)) {
            if (!run.empty() && ends_with(run, j.ending)) {
                // Only the ending changes, so doubled letters survive: っし gives SSHI, and a
                // following ゃ makes it SSHA.
                run.replace(run.size() - std::string(j.ending).size(), std::string::npos, j.becomes);
                return;
            }
        }
        // With no fitting ending the small kana keeps its X: かゃ gives KAXYA.
        run += letters;
    } else if (ends_with(run, "XTSU")) {
        // A consonant doubles into a trailing small tsu: KA gives KKA.
        run.replace(run.size() - 4, 4, letters.substr(0, 1) + letters);
    } else {
        run += letters;
    }
}

}  // namespace

std::string reference_convert(const std::string& raw, const options& o) {
    const bool dos = (o.flags & MORVEK_DOS_TEXT) != 0;
    // The text conversion on reading: a CR is dropped and the byte after it
    // kept unchecked; a Ctrl-Z ends the input.
    std::string in;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // CR LF leaves the LF, and of two CRs the second stays. A Ctrl-Z right after a CR is kept
        // and does not end the input.
        if (dos && raw[i] == '\r') {
            if (++i == raw.size()) break;
        } else if (dos && raw[i] == '\x1a') {
            break;
        }
        in += raw[i];
    }
    std::string out, run;
    // Each flush styles its run on its own, so in the capital styles every run starts with a
    // capital again.
    auto flush = [&] {
        out += styled(run, o.style, o.encoding);
        run.clear();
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
        // The mark is dropped without ending the run or changing its script: コーヒー gives KOHI.
        if (c.mark) continue;
        // Must come before katakana_run is updated, since it compares with the script of the run
        // so far.
        if (c.kana == 0 || c.katakana != katakana_run) flush();
        katakana_run = c.katakana;
        if (c.kana == 0) {
            // Each byte goes through put, so an LF that is the second byte of a two-byte code gets
            // its CR too.
            for (std::size_t k = at; k < i; ++k) put(in[k]);
            continue;
        }
        apply_rules(run, c.kana);
    }
    // The input may end within a run, whose letters are still waiting.
    flush();
    return out;
}

}  // namespace morvek
