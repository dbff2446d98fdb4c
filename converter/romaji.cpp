/*
 * Writes pending romaji to its output stream, whole or all but the last ROMAJI_KEEP letters, which
 * stay for later kana to rewrite.
 */
#include "converter/romaji.h"

#include <cstring>

namespace {

void write_letters(pending_romaji* p, int count) {
    text_stream* out = p->out;
    unsigned char* o = reserve_output(out, 2 * static_cast<std::size_t>(count) + 32);
    out->pos = put_letters(p, count, o);
}

}  // namespace

void write_romaji_early(pending_romaji* p) {
    // Needs romaji_len of at least ROMAJI_KEEP, or the count goes negative.
    int out_count = p->romaji_len - ROMAJI_KEEP;
    write_letters(p, out_count);
    p->run_started = true;
    // The ranges overlap when out_count is below ROMAJI_KEEP, hence memmove.
    std::memmove(p->romaji_buffer, p->romaji_buffer + out_count, ROMAJI_KEEP);
    p->romaji_len = ROMAJI_KEEP;
}

void flush_romaji(pending_romaji* p) {
    write_letters(p, p->romaji_len);
    empty_romaji(p);
}
