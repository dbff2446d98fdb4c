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

// Letters are never LF, so they skip the text conversion.
void write_letters(pending_romaji* p, int count) {
    const style_form& f = STYLE_FORMS[p->style];
    const unsigned char first_add = p->run_started ? f.rest_add : f.first_add;
    const unsigned char* letters = p->romaji_buffer;
    text_stream* out = p->out;
    // Whole groups of sixteen are written; the room covers the excess.
    unsigned char* o = reserve_output(out, 2 * static_cast<std::size_t>(count) + 32);
#ifdef MORVEK_SIMD
    const __m128i add = _mm_set1_epi8(static_cast<char>(f.rest_add));
    if (f.wide) {
        const __m128i lead = _mm_set1_epi8(static_cast<char>(0x82));
        for (int i = 0; i < count; i += 16) {
            __m128i v = _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(letters + i)), add);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 2 * i), _mm_unpacklo_epi8(lead, v));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 2 * i + 16), _mm_unpackhi_epi8(lead, v));
        }
    } else {
        for (int i = 0; i < count; i += 16) {
            __m128i v = _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(letters + i)), add);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i), v);
        }
    }
#else
    for (int i = 0; i < count; ++i) {
        unsigned char x = static_cast<unsigned char>(letters[i] + f.rest_add);
        if (f.wide) {
            o[2 * i] = 0x82;
            o[2 * i + 1] = x;
        } else {
            o[i] = x;
        }
    }
#endif
    if (count > 0) o[f.wide ? 1 : 0] = static_cast<unsigned char>(letters[0] + first_add);
    out->pos = o + (f.wide ? 2 : 1) * count;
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
    p->tail = 0;
    p->run_started = false;
}
