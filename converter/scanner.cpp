#include "converter/converter.h"
#include "converter/kana_rules.h"

namespace {

// Katakana 0x8340 to 0x8393 onto hiragana 0x829F to 0x82F1 (the katakana row
// skips the second byte 0x7F, hence two offsets), and 0x8394 to 0x8396, which
// have no hiragana, as themselves. 0 for every other second byte.
constexpr unsigned fold_katakana(unsigned t) {
    if (t >= 0x40 && t <= 0x7E) return 0x8200 + t + 0x5F;
    if (t >= 0x7F && t <= 0x93) return 0x8200 + t + 0x5E;
    if (t >= 0x94 && t <= 0x96) return 0x8300 + t;
    return 0;
}

static_assert(fold_katakana(0x40) == 0x829F && fold_katakana(0x7E) == 0x82DD);
static_assert(fold_katakana(0x7F) == 0x82DD && fold_katakana(0x93) == 0x82F1);
static_assert(fold_katakana(0x96) == 0x8396 && fold_katakana(0x97) == 0);

inline bool lead_byte(unsigned b) { return (b >= 0x81 && b <= 0x9F) || b >= 0xE0; }

}  // namespace

void convert_stream(text_stream* in, text_stream* out, letter_style style) {
    pending_romaji p;
    start_romaji(&p, out, style);
    kana_script script = SCRIPT_HIRAGANA;
    for (;;) {
        int c = read_text_byte(in);
        if (c == END_OF_INPUT) break;
        unsigned b = static_cast<unsigned>(c);
        if (!lead_byte(b)) {
            flush_romaji(&p);
            write_text_byte(out, b);
            if (b < 0x80) copy_ascii_run(in, out);
            continue;
        }
        int second = read_text_byte(in);
        if (second == END_OF_INPUT) {
            flush_romaji(&p);
            write_text_byte(out, b);
            break;
        }
        unsigned t = static_cast<unsigned>(second);
        if (b == 0x82) {
            if (script == SCRIPT_KATAKANA) {
                flush_romaji(&p);
                script = SCRIPT_HIRAGANA;
            }
            if (t >= 0x9F && t <= 0xF1) {
                apply_kana(&p, 0x8200 + t);
                continue;
            }
        } else if (b == 0x83 && t > 0x3F) {
            if (script == SCRIPT_HIRAGANA) {
                flush_romaji(&p);
                script = SCRIPT_KATAKANA;
            }
            unsigned code = fold_katakana(t);
            if (code != 0) {
                apply_kana(&p, code);
                continue;
            }
        } else if (((b << 8) | t) == LONG_VOWEL_MARK) {
            continue;  // the long-vowel mark: dropped, and the run goes on
        }
        flush_romaji(&p);
        write_text_byte(out, b);
        write_text_byte(out, t);
    }
    flush_romaji(&p);
}
