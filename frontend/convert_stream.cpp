#include "frontend/convert_stream.h"

namespace morvek {

void convert_stream(morvek_stream* s, file_stream* in, file_stream* out) {
    // After a Ctrl-Z nothing more is read: the text has ended, and all of
    // it is written.
    for (bool more = true; more && !morvek_stream_ended(s);) {
        more = read_more(in);
        morvek_in block = {in->pos, static_cast<std::size_t>(in->end - in->pos), 0};
        // The stream takes the whole block; where the output block fills
        // first, it is written out and the stream goes on.
        for (;;) {
            morvek_out room = {out->pos, static_cast<std::size_t>(out->end - out->pos), 0};
            const int r = morvek_stream_convert(s, &block, &room, !more);
            out->pos += room.pos;
            if (r != MORVEK_MORE_OUTPUT) break;
            flush_output(out);
        }
        in->pos = in->end;
    }
}

}  // namespace morvek
