#include "converter/romaji.h"

#include <cstring>

namespace {

// How each style writes an upper-case letter x: x + add, after a lead byte
// 0x82 for the full-width forms of JIS X 0208.
struct style_form {
    bool wide;
    unsigned char first_add;  // the first letter of a run
    unsigned char rest_add;   // every later letter
};

constexpr style_form STYLE_FORMS[] = {
    {false, 0x00, 0x00},  // STYLE_UPPER: KYAKU
    {false, 0x20, 0x20},  // STYLE_LOWER: kyaku
    {false, 0x00, 0x20},  // STYLE_CAPITAL: Kyaku
    {true, 0x40, 0x40},   // STYLE_WIDE_LOWER: 0x8281 is a full-width a
    {true, 0x1F, 0x1F},   // STYLE_WIDE_UPPER: 0x8260 is a full-width A
    {true, 0x1F, 0x40},   // STYLE_WIDE_CAPITAL
};
static_assert(sizeof STYLE_FORMS / sizeof STYLE_FORMS[0] == STYLE_WIDE_CAPITAL + 1);

void write_letters(pending_romaji* p, int count) {
    const style_form& f = STYLE_FORMS[p->style];
    text_stream* out = p->out;
    const unsigned char* letters = p->romaji_buffer;
    // Letters are never LF, so they skip the text conversion.
    unsigned char* o = reserve_output(out, 2 * static_cast<std::size_t>(count));
    int i = 0;
    if (!p->run_started && count > 0) {
        if (f.wide) *o++ = 0x82;
        *o++ = static_cast<unsigned char>(letters[0] + f.first_add);
        i = 1;
    }
    if (f.wide) {
        for (; i < count; ++i) {
            o[0] = 0x82;
            o[1] = static_cast<unsigned char>(letters[i] + f.rest_add);
            o += 2;
        }
    } else {
        for (; i < count; ++i) *o++ = static_cast<unsigned char>(letters[i] + f.rest_add);
    }
    out->pos = o;
}

}  // namespace

void write_romaji_early(pending_romaji* p) {
    int out_count = p->romaji_len - ROMAJI_KEEP;
    write_letters(p, out_count);
    p->run_started = true;
    std::memmove(p->romaji_buffer, p->romaji_buffer + out_count, ROMAJI_KEEP);
    p->romaji_len = ROMAJI_KEEP;
}

void write_romaji(pending_romaji* p) {
    write_letters(p, p->romaji_len);
    p->romaji_len = 0;
    p->run_started = false;
}
