#include "frontend/convert_stream.h"

#include "converter/transform.h"

namespace {

// The most output of `room` bytes for any piece of input: four bytes for
// each, and the letters and code a step holds back.
std::size_t piece_for(std::size_t room) { return (room - HELD_CAPACITY - 4 * UNTAKEN_MOST) / 4; }

}  // namespace

void convert_stream(file_stream* in, file_stream* out, letter_style style) {
    transform_state t;
    start_transform(&t, style, ENCODING_SHIFT_JIS, true);
    for (bool more = true; more && !t.ended;) {
        more = read_more(in);
        // Pieces that always fit the room, so that the steps never run short
        // of it; an incomplete code at the end waits for the next read.
        for (;;) {
            if (static_cast<std::size_t>(out->end - out->pos) < STREAM_BLOCK / 2) flush_output(out);
            const std::size_t room = static_cast<std::size_t>(out->end - out->pos);
            const std::size_t left = static_cast<std::size_t>(in->end - in->pos);
            const std::size_t piece = left < piece_for(room) ? left : piece_for(room);
            const bool last = !more && piece == left;
            const transform_result r = transform(&t, in->pos, piece, out->pos, room, last);
            in->pos += r.taken;
            out->pos += r.written;
            if (piece == left) break;
        }
    }
}
