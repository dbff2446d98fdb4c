#include "frontend/convert_stream.h"

#include "converter/transform.h"

namespace {

// Room below this is written out before a step: the steps take their bulk
// path only with room to spare.
constexpr std::size_t LEAST_ROOM = 64 * 1024;

}  // namespace

void convert_stream(file_stream* in, file_stream* out, letter_style style) {
    transform_state t;
    start_transform(&t, style, ENCODING_SHIFT_JIS, true);
    for (bool more = true; more && !t.ended;) {
        more = read_more(in);
        // A step stops where the room runs short, or before a code that the
        // block cuts, which waits for the next read.
        for (;;) {
            if (static_cast<std::size_t>(out->end - out->pos) < LEAST_ROOM) flush_output(out);
            const std::size_t left = static_cast<std::size_t>(in->end - in->pos);
            const transform_result r = transform(&t, in->pos, left, out->pos,
                                                 static_cast<std::size_t>(out->end - out->pos), !more);
            in->pos += r.taken;
            out->pos += r.written;
            const std::size_t rest = left - r.taken;
            if (rest == 0 || (more && rest <= UNTAKEN_MOST)) break;
            flush_output(out);
        }
    }
}
