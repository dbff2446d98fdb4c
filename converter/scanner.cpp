#include "converter/converter.h"
#include "converter/kana_actions.h"

namespace {

// What the first byte of a code is.
enum byte_class : unsigned char {
    BYTE_ASCII,    // 0x00 to 0x7F: one-byte code, often followed by more
    BYTE_SINGLE,   // 0x80 and 0xA0 to 0xDF (half-width katakana): one-byte code
    BYTE_LEAD,     // lead byte of a two-byte code that is never kana
    BYTE_LEAD_81,  // may be the long-vowel mark
    BYTE_LEAD_82,  // hiragana row
    BYTE_LEAD_83,  // katakana row
};

constexpr byte_class class_of(unsigned b) {
    if (b < 0x80) return BYTE_ASCII;
    if (b == 0x80 || (b >= 0xA0 && b <= 0xDF)) return BYTE_SINGLE;
    if (b == 0x81) return BYTE_LEAD_81;
    if (b == 0x82) return BYTE_LEAD_82;
    if (b == 0x83) return BYTE_LEAD_83;
    return BYTE_LEAD;
}

// For each first byte its class; for each second byte after 0x82 (hiragana)
// or 0x83 (katakana) the syllable index + 1 of its kana, or 0 where it makes
// none.
struct scan_tables {
    byte_class first[256];
    // The length of a code that is copied as it is (the long-vowel mark
    // aside), or 0 for the rows 0x82 and 0x83, which set the script.
    unsigned char plain[256];
    unsigned char hiragana[256];
    unsigned char katakana[256];
};

// The hiragana code of the katakana 0x83 t, or ヴ, ヵ and ヶ as themselves;
// 0 where 0x83 t is no kana. The katakana row skips the second byte 0x7F,
// hence two offsets; 0x837F itself folds like ミ.
constexpr unsigned fold_katakana(unsigned t) {
    if (t >= 0x40 && t <= 0x7E) return 0x8200 + t + 0x5F;
    if (t >= 0x7F && t <= 0x93) return 0x8200 + t + 0x5E;
    if (t >= 0x94 && t <= 0x96) return 0x8300 + t;
    return 0;
}

constexpr scan_tables build_tables() {
    scan_tables t{};
    for (unsigned b = 0; b < 256; ++b) {
        t.first[b] = class_of(b);
        t.plain[b] = (t.first[b] == BYTE_ASCII || t.first[b] == BYTE_SINGLE) ? 1
                     : (t.first[b] == BYTE_LEAD || t.first[b] == BYTE_LEAD_81) ? 2
                                                                               : 0;
        if (b >= 0x9F && b <= 0xF1) t.hiragana[b] = static_cast<unsigned char>(syllable_index(0x8200 + b) + 1);
        if (unsigned folded = fold_katakana(b); folded != 0) t.katakana[b] = static_cast<unsigned char>(syllable_index(folded) + 1);
    }
    return t;
}

constexpr scan_tables TABLES = build_tables();

static_assert(TABLES.katakana[0x40] == TABLES.hiragana[0x9F]);  // ァ, ぁ
static_assert(TABLES.katakana[0x7E] == TABLES.hiragana[0xDD]);  // ミ, み
static_assert(TABLES.katakana[0x7F] == TABLES.hiragana[0xDD]);
static_assert(TABLES.katakana[0x80] == TABLES.hiragana[0xDE]);  // ム, む
static_assert(TABLES.katakana[0x93] == TABLES.hiragana[0xF1]);  // ン, ん
static_assert(TABLES.katakana[0x96] == KANA_CODES && TABLES.katakana[0x97] == 0);
static_assert(TABLES.hiragana[0x9E] == 0 && TABLES.hiragana[0xF2] == 0);

// The pass's cursors, held in registers: unread input [ip, ie) and free
// output [op, oe). They are handed back to the streams around every call
// that uses the streams itself.
struct cursors {
    const unsigned char* ip;
    const unsigned char* ie;
    unsigned char* op;
    unsigned char* oe;
};

// Room the loop keeps at op: enough for any one code (at most four bytes).
// A flush of the pending romaji leaves room too.
constexpr std::ptrdiff_t OUTPUT_SLACK = 64;

inline void flush_pending(pending_romaji* p, text_stream* out, cursors& c) {
    if (p->romaji_len == 0) return;
    if (c.oe - c.op >= 2 * p->romaji_len + 32 + OUTPUT_SLACK) {
        c.op = put_letters(p, p->romaji_len, c.op);
        empty_romaji(p);
        return;
    }
    out->pos = c.op;
    flush_romaji(p);
    c.op = out->pos;
    c.oe = out->end;
}

// Applies the kana `index`, then every kana of the same script (lead byte
// `lead`) and every long-vowel mark that directly follow it in the input
// block. The run's end and tail stay in registers until it stops. A run that
// stops before the end of the block has ended: any other code, a kana of the
// other script or a non-kana code of either row ends it, so it is written
// at once.
inline void convert_kana_run(pending_romaji* p, text_stream* out, cursors& c,
                             const unsigned char* kana_of_second, unsigned lead, unsigned index) {
    unsigned char* const full = p->romaji_buffer + (ROMAJI_CAPACITY - 4);
    const unsigned char* const last = c.ie - 1;  // ip < last: two bytes at hand
    const unsigned char* ip = c.ip;
    unsigned char* w = p->romaji_buffer + p->romaji_len;
    unsigned tail = p->tail;
    for (;;) {
        if (w > full) {
            p->romaji_len = static_cast<std::int16_t>(w - p->romaji_buffer);
            out->pos = c.op;
            write_romaji_early(p);
            c.op = out->pos;
            c.oe = out->end;
            w = p->romaji_buffer + p->romaji_len;
        }
        apply_kana_action(w, tail, index);
        for (;;) {
            if (ip >= last) goto done;
            const unsigned b0 = ip[0], b1 = ip[1];
            const unsigned k = kana_of_second[b1];
            ip += 2;
            if (b0 == lead && k != 0) {
                index = k - 1;
                break;
            }
            if (((b0 << 8) | b1) != LONG_VOWEL_MARK) {
                c.ip = ip - 2;
                p->romaji_len = static_cast<std::int16_t>(w - p->romaji_buffer);
                flush_pending(p, out, c);
                return;
            }
        }
    }
done:
    p->romaji_len = static_cast<std::int16_t>(w - p->romaji_buffer);
    p->tail = static_cast<std::uint16_t>(tail);
    c.ip = ip;
}

}  // namespace

void convert_stream(text_stream* in, text_stream* out, letter_style style) {
    pending_romaji p;
    start_romaji(&p, out, style);
    kana_script script = SCRIPT_HIRAGANA;
    cursors c{in->pos, in->end, out->pos, out->end};
    for (;;) {
        // Two bytes at hand make every code whole; only the last byte of the
        // input may stand alone, and then it is written as it is.
        if (c.ie - c.ip < 2) {
            in->pos = const_cast<unsigned char*>(c.ip);
            bool whole = fill_input(in, 2);
            c.ip = in->pos;
            c.ie = in->end;
            if (!whole) break;
        }
        if (c.oe - c.op < OUTPUT_SLACK) {
            out->pos = c.op;
            flush_output(out);
            c.op = out->pos;
            c.oe = out->end;
        }
        const unsigned b = c.ip[0];
        const unsigned t = c.ip[1];
        switch (TABLES.first[b]) {
        case BYTE_ASCII:
        case BYTE_SINGLE:
        case BYTE_LEAD:
        plain:
            // Everything that is copied as it is, in one loop whatever its
            // kind, so that mixed text does not branch on each change.
            flush_pending(&p, out, c);
            while (c.ie - c.ip >= 2 && c.oe - c.op >= 32) {
                const unsigned x = c.ip[0], y = c.ip[1];
                if (x < 0x80) {
                    copy_ascii(c.ip, c.ie, c.op, c.oe);
                    continue;
                }
                const unsigned n = TABLES.plain[x];
                if (n == 0 || ((x << 8) | y) == LONG_VOWEL_MARK) break;
                c.op[0] = static_cast<unsigned char>(x);
                c.op[1] = static_cast<unsigned char>(y);
                if (n == 2 && y == 0x0A) {
                    // whatever follows a lead byte is its second byte, even LF
                    c.op[1] = 0x0D;
                    c.op[2] = 0x0A;
                    ++c.op;
                }
                c.ip += n;
                c.op += n;
            }
            continue;
        case BYTE_LEAD_81:
            if (((b << 8) | t) != LONG_VOWEL_MARK) goto plain;
            c.ip += 2;
            continue;  // dropped; the run goes on
        case BYTE_LEAD_82:
            c.ip += 2;
            // Every code of the hiragana row sets the script, kana or not.
            if (script == SCRIPT_KATAKANA) {
                flush_pending(&p, out, c);
                script = SCRIPT_HIRAGANA;
            }
            if (unsigned k = TABLES.hiragana[t]; k != 0) {
                convert_kana_run(&p, out, c, TABLES.hiragana, 0x82, k - 1);
                continue;
            }
            break;
        case BYTE_LEAD_83:
            c.ip += 2;
            if (t <= 0x3F) break;
            if (script == SCRIPT_HIRAGANA) {
                flush_pending(&p, out, c);
                script = SCRIPT_KATAKANA;
            }
            if (unsigned k = TABLES.katakana[t]; k != 0) {
                convert_kana_run(&p, out, c, TABLES.katakana, 0x83, k - 1);
                continue;
            }
            break;
        }
        // Any other two-byte code is copied as it was read.
        flush_pending(&p, out, c);
        *c.op++ = static_cast<unsigned char>(b);
        put_text_byte(c.op, t);
    }
    // End of input, perhaps after a lone last byte.
    flush_pending(&p, out, c);
    out->pos = c.op;
    if (c.ip != c.ie) write_text_byte(out, *c.ip++);
    in->pos = const_cast<unsigned char*>(c.ip);
}
