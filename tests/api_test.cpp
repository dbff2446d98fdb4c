// The C API's contract: versions, bad calls, the room it needs and never
// goes past, bounds that hold, streams that start over and run on threads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tests/support.h"

namespace morvek {
namespace {

// The library that runs is the one the header and the build describe.
TEST(Api, Version) {
    EXPECT_STREQ(morvek_version(), MORVEK_PROJECT_VERSION);
    EXPECT_EQ(std::to_string(MORVEK_VERSION_MAJOR) + "." + std::to_string(MORVEK_VERSION_MINOR) + "." +
                  std::to_string(MORVEK_VERSION_PATCH),
              morvek_version());
}

TEST(Api, ErrorNames) {
    EXPECT_STREQ(morvek_error_name(MORVEK_ERROR_ARGUMENT), "invalid argument");
    EXPECT_STREQ(morvek_error_name(MORVEK_ERROR_ROOM), "output buffer too small");
    EXPECT_STREQ(morvek_error_name(-99), "unknown error");
    for (std::ptrdiff_t ok : {std::ptrdiff_t{0}, std::ptrdiff_t{MORVEK_MORE_OUTPUT}, PTRDIFF_MAX})
        EXPECT_STREQ(morvek_error_name(ok), "no error");
}

TEST(Api, ArgumentsThatDoNotExist) {
    unsigned char out[64];
    const char in[] = "a";
    for (const auto& bad : {std::vector<int>{-1, 0, 0}, {6, 0, 0}, {0, -1, 0}, {0, 2, 0}, {0, 0, 2}, {0, 0, ~0}}) {
        const auto flags = static_cast<unsigned>(bad[2]);
        EXPECT_EQ(morvek_convert(in, 1, out, sizeof out, bad[0], bad[1], flags), MORVEK_ERROR_ARGUMENT);
        EXPECT_EQ(morvek_stream_new(bad[0], bad[1], flags), nullptr);
        if (bad[0] == 0) {
            EXPECT_EQ(morvek_bound(1, bad[1], flags), 0u);
        }
    }
    // NULL with a size above 0, for the input or the output.
    EXPECT_EQ(morvek_convert(nullptr, 1, out, sizeof out, 0, 0, 0), MORVEK_ERROR_ARGUMENT);
    EXPECT_EQ(morvek_convert(in, 1, nullptr, 64, 0, 0, 0), MORVEK_ERROR_ARGUMENT);
    morvek_stream* s = morvek_stream_new(MORVEK_UPPER, MORVEK_UTF8, MORVEK_DOS_TEXT);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(morvek_stream_feed(s, nullptr, 1, out, sizeof out), MORVEK_ERROR_ARGUMENT);
    EXPECT_EQ(morvek_stream_feed(s, in, 1, nullptr, 64), MORVEK_ERROR_ARGUMENT);
    EXPECT_EQ(morvek_stream_finish(s, nullptr, 64), MORVEK_ERROR_ARGUMENT);
    EXPECT_EQ(morvek_stream_feed(nullptr, in, 1, out, sizeof out), MORVEK_ERROR_ARGUMENT);
    EXPECT_EQ(morvek_stream_finish(nullptr, out, sizeof out), MORVEK_ERROR_ARGUMENT);
    morvek_stream_free(s);
    morvek_stream_free(nullptr);
    morvek_stream_reset(nullptr);
}

// A size whose range runs past the end of memory is no buffer: refused
// before anything is read or written (it was taken as room to spare, and a
// piece was kept in the stream's few bytes).
TEST(Api, SizesPastTheEndOfMemory) {
    unsigned char out[64];
    const std::string in(200, 'a');
    EXPECT_EQ(morvek_convert(in.data(), in.size(), out, SIZE_MAX, 0, MORVEK_UTF8, 0), MORVEK_ERROR_ARGUMENT);
    EXPECT_EQ(morvek_convert(in.data(), SIZE_MAX, out, sizeof out, 0, MORVEK_UTF8, 0), MORVEK_ERROR_ARGUMENT);
    EXPECT_EQ(morvek_output_size(in.data(), SIZE_MAX, 0, MORVEK_UTF8, 0), MORVEK_ERROR_ARGUMENT);
    morvek_stream* s = morvek_stream_new(MORVEK_UPPER, MORVEK_UTF8, 0);
    EXPECT_EQ(morvek_stream_feed(s, in.data(), in.size(), out, SIZE_MAX), MORVEK_ERROR_ARGUMENT);
    EXPECT_EQ(morvek_stream_feed(s, in.data(), SIZE_MAX, out, sizeof out), MORVEK_ERROR_ARGUMENT);
    EXPECT_EQ(morvek_stream_finish(s, out, SIZE_MAX), MORVEK_ERROR_ARGUMENT);
    morvek_in i = {in.data(), in.size(), 0};
    morvek_out o = {out, SIZE_MAX, 0};
    EXPECT_EQ(morvek_stream_convert(s, &i, &o, 1), MORVEK_ERROR_ARGUMENT);
    i = {in.data(), SIZE_MAX, 0};
    o = {out, sizeof out, 0};
    EXPECT_EQ(morvek_stream_convert(s, &i, &o, 1), MORVEK_ERROR_ARGUMENT);
    // Nothing was taken or written by those calls.
    EXPECT_EQ(i.pos, 0u);
    EXPECT_EQ(o.pos, 0u);
    const std::ptrdiff_t n = morvek_stream_feed(s, "\xe3\x81\x8b", 3, out, sizeof out);
    ASSERT_GE(n, 0);
    const std::ptrdiff_t m = morvek_stream_finish(s, out + n, sizeof out - static_cast<std::size_t>(n));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<std::size_t>(n + m)), "KA");
    morvek_stream_free(s);
}

TEST(Api, StreamConvertRefusesBadCalls) {
    unsigned char out[16];
    const char text[] = "abc";
    morvek_stream* s = morvek_stream_new(MORVEK_LOWER, MORVEK_SHIFT_JIS, 0);
    morvek_in in = {text, 3, 0};
    morvek_out o = {out, sizeof out, 0};
    EXPECT_EQ(morvek_stream_convert(nullptr, &in, &o, 0), MORVEK_ERROR_ARGUMENT);
    EXPECT_EQ(morvek_stream_convert(s, nullptr, &o, 0), MORVEK_ERROR_ARGUMENT);
    EXPECT_EQ(morvek_stream_convert(s, &in, nullptr, 0), MORVEK_ERROR_ARGUMENT);
    in = {text, 3, 4};
    EXPECT_EQ(morvek_stream_convert(s, &in, &o, 0), MORVEK_ERROR_ARGUMENT) << "in.pos past in.size";
    in = {text, 3, 0};
    o = {out, sizeof out, sizeof out + 1};
    EXPECT_EQ(morvek_stream_convert(s, &in, &o, 0), MORVEK_ERROR_ARGUMENT) << "out.pos past out.size";
    in = {nullptr, 1, 0};
    o = {out, sizeof out, 0};
    EXPECT_EQ(morvek_stream_convert(s, &in, &o, 0), MORVEK_ERROR_ARGUMENT) << "NULL input of 1 byte";
    in = {text, 3, 0};
    o = {nullptr, 1, 0};
    EXPECT_EQ(morvek_stream_convert(s, &in, &o, 0), MORVEK_ERROR_ARGUMENT) << "NULL output of 1 byte";
    // NULL with 0 is an empty input or no room, and the stream goes on.
    in = {nullptr, 0, 0};
    o = {nullptr, 0, 0};
    EXPECT_EQ(morvek_stream_convert(s, &in, &o, 0), 0);
    in = {text, 3, 1};  // from pos on
    o = {out, sizeof out, 0};
    EXPECT_EQ(morvek_stream_convert(s, &in, &o, 1), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), o.pos), "bc");
    EXPECT_EQ(in.pos, 3u);
    morvek_stream_free(s);
}

// No room at all: MORVEK_MORE_OUTPUT where there is output, and the input
// taken as far as it makes none.
TEST(Api, StreamConvertWithoutRoom) {
    morvek_stream* s = morvek_stream_new(MORVEK_UPPER, MORVEK_UTF8, 0);
    const std::string marks = "ーーー";
    morvek_in in = {marks.data(), marks.size(), 0};
    morvek_out none = {nullptr, 0, 0};
    EXPECT_EQ(morvek_stream_convert(s, &in, &none, 1), 0);
    EXPECT_EQ(in.pos, marks.size());
    const std::string kana = "か";
    in = {kana.data(), kana.size(), 0};
    EXPECT_EQ(morvek_stream_convert(s, &in, &none, 1), MORVEK_MORE_OUTPUT);
    unsigned char out[8];
    morvek_out o = {out, sizeof out, 0};
    EXPECT_EQ(morvek_stream_convert(s, &in, &o, 1), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), o.pos), "KA");
    morvek_stream_free(s);
}

// A text in progress is dropped, and what waits of it.
TEST(Api, ResetDropsTheTextInProgress) {
    morvek_stream* s = morvek_stream_new(MORVEK_CAPITAL, MORVEK_SHIFT_JIS, MORVEK_DOS_TEXT);
    unsigned char out[64];
    const std::string first = sjis("かっ") + "\x82";  // a run held back, a cut code
    ASSERT_GE(morvek_stream_feed(s, first.data(), first.size(), out, sizeof out), 0);
    morvek_stream_reset(s);
    const std::string second = sjis("き");
    morvek_in in = {second.data(), second.size(), 0};
    morvek_out o = {out, 1, 0};  // "Ki" waits in part
    ASSERT_EQ(morvek_stream_convert(s, &in, &o, 1), MORVEK_MORE_OUTPUT);
    morvek_stream_reset(s);
    in = {second.data(), second.size(), 0};
    o = {out, sizeof out, 0};
    ASSERT_EQ(morvek_stream_convert(s, &in, &o, 1), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), o.pos), "Ki");
    morvek_stream_free(s);
}

// A cut UTF-8 code with a CR before each of its bytes and one after: the
// stream keeps all five raw bytes (four were room for them: a 32-bit build
// wrote the fifth over the count).
TEST(Api, CutCodeWithCrsKeepsItsBytes) {
    for (int how = 0; how < 2; ++how) {
        morvek_stream* s = morvek_stream_new(MORVEK_UPPER, MORVEK_UTF8, MORVEK_DOS_TEXT);
        std::string got;
        unsigned char out[64];
        for (const char* piece : {"\r\xe3\r\x81\r", "\x82"}) {
            const std::size_t n = std::strlen(piece);
            if (how == 0) {
                const std::ptrdiff_t w = morvek_stream_feed(s, piece, n, out, sizeof out);
                ASSERT_GE(w, 0);
                got.append(reinterpret_cast<char*>(out), static_cast<std::size_t>(w));
            } else {
                morvek_in in = {piece, n, 0};
                morvek_out o = {out, sizeof out, 0};
                ASSERT_EQ(morvek_stream_convert(s, &in, &o, 0), 0);
                got.append(reinterpret_cast<char*>(out), o.pos);
            }
        }
        const std::ptrdiff_t w = morvek_stream_finish(s, out, sizeof out);
        ASSERT_GE(w, 0);
        got.append(reinterpret_cast<char*>(out), static_cast<std::size_t>(w));
        EXPECT_EQ(got, "A") << (how == 0 ? "feed" : "stream_convert");
        morvek_stream_free(s);
    }
}

TEST(Api, EmptyTextsAreValid) {
    EXPECT_EQ(morvek_convert(nullptr, 0, nullptr, 0, MORVEK_CAPITAL, MORVEK_SHIFT_JIS, MORVEK_DOS_TEXT), 0);
    // A text whose output is empty needs no room.
    EXPECT_EQ(morvek_convert("\x81\x5b", 2, nullptr, 0, MORVEK_UPPER, MORVEK_SHIFT_JIS, 0), 0);
    morvek_stream* s = morvek_stream_new(MORVEK_LOWER, MORVEK_UTF8, 0);
    unsigned char out[64];
    EXPECT_EQ(morvek_stream_feed(s, nullptr, 0, out, sizeof out), 0);
    EXPECT_EQ(morvek_stream_finish(s, out, sizeof out), 0);
    morvek_stream_free(s);
}

// The whole result in exactly its room; one byte less fails, and nothing is
// written past the room either way.
TEST(Api, ConvertNeedsExactlyItsRoom) {
    const std::vector<options> all = {{STYLE_UPPER, MORVEK_SHIFT_JIS, MORVEK_DOS_TEXT},
                                      {STYLE_WIDE_CAPITAL, MORVEK_SHIFT_JIS, MORVEK_DOS_TEXT},
                                      {STYLE_CAPITAL, MORVEK_UTF8, 0},
                                      {STYLE_WIDE_LOWER, MORVEK_UTF8, MORVEK_DOS_TEXT}};
    std::string long_text;
    for (int i = 0; i < 2000; ++i) long_text += "がっこう\nカメラ、";
    // っ first writes XTSU, which the consonant after it shrinks: the room
    // is what the code finally writes.
    for (int style = 0; style < 6; ++style) {
        unsigned char out[16];
        const std::string kka = styled("KKA", static_cast<letter_style>(style));
        EXPECT_EQ(morvek_convert("\x82\xc1\x82\xa9", 4, out, kka.size(), style, MORVEK_SHIFT_JIS, 0),
                  static_cast<std::ptrdiff_t>(kka.size()))
            << "style " << style;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), kka.size()), kka);
    }
    for (const options& o : all) {
        const bool utf8 = o.encoding == MORVEK_UTF8;
        for (const std::string& text : {std::string("きゃく"), std::string("っ"), std::string("a\nか"),
                                        std::string("っか"), std::string("チェック"), std::string("がっこう。ッ"),
                                        long_text}) {
            const std::string in = utf8 ? text : sjis(text);
            const std::string want = reference_convert(in, o);
            for_each_implementation([&](const char* implementation) {
                SCOPED_TRACE(std::string(implementation) + ", " + text.substr(0, 12));
                for (std::size_t room : {want.size(), want.size() - 1}) {
                    std::vector<unsigned char> out(room + 16, 0xA5);
                    const std::ptrdiff_t n =
                        morvek_convert(in.data(), in.size(), out.data(), room, o.style, o.encoding, o.flags);
                    if (room == want.size()) {
                        ASSERT_EQ(n, static_cast<std::ptrdiff_t>(want.size()));
                        EXPECT_EQ(std::string(out.begin(), out.begin() + n), want);
                        EXPECT_EQ(morvek_output_size(in.data(), in.size(), o.style, o.encoding, o.flags), n);
                    } else {
                        EXPECT_EQ(n, MORVEK_ERROR_ROOM);
                    }
                    for (std::size_t i = room; i < out.size(); ++i) ASSERT_EQ(out[i], 0xA5) << "written past " << room;
                }
            });
        }
    }
}

// The outputs that grow most: a small tsu in full-width letters (four
// letters of two or three bytes), LF as CR LF; a piece of each size, cut
// at each place.
TEST(Api, BoundHoldsForTheLargestOutputs) {
    struct worst {
        int encoding;
        std::string unit;
    };
    const worst cases[] = {{MORVEK_SHIFT_JIS, sjis("っ")}, {MORVEK_UTF8, "っ"}, {MORVEK_SHIFT_JIS, "\n"},
                           {MORVEK_UTF8, "\n"},            {MORVEK_UTF8, "\xe3\x81"}};
    for (const worst& w : cases) {
        std::string in;
        while (in.size() < 3000) in += w.unit;
        for (std::size_t piece : {1u, 2u, 3u, 5u, 7u, 64u, 1000u}) {
            morvek_stream* s = morvek_stream_new(MORVEK_WIDE_UPPER, w.encoding, MORVEK_DOS_TEXT);
            std::size_t total = 0;
            for (std::size_t at = 0; at < in.size(); at += piece) {
                const std::size_t n = std::min(piece, in.size() - at);
                std::vector<unsigned char> out(morvek_bound(n, w.encoding, MORVEK_DOS_TEXT));
                const std::ptrdiff_t got = morvek_stream_feed(s, in.data() + at, n, out.data(), out.size());
                ASSERT_GE(got, 0) << "pieces of " << piece;
                total += static_cast<std::size_t>(got);
            }
            std::vector<unsigned char> out(morvek_bound(0, w.encoding, MORVEK_DOS_TEXT));
            const std::ptrdiff_t rest = morvek_stream_finish(s, out.data(), out.size());
            ASSERT_GE(rest, 0);
            total += static_cast<std::size_t>(rest);
            EXPECT_LE(total, morvek_bound(in.size(), w.encoding, MORVEK_DOS_TEXT));
            morvek_stream_free(s);
        }
    }
    EXPECT_EQ(morvek_bound(SIZE_MAX, MORVEK_UTF8, 0), SIZE_MAX);
}

TEST(Api, TooLittleRoomTakesNothing) {
    const std::string in = "ほっ";  // a run held back, and a placeholder that may still change
    morvek_stream* s = morvek_stream_new(MORVEK_CAPITAL, MORVEK_UTF8, 0);
    unsigned char out[256];
    const std::size_t need = morvek_bound(in.size(), MORVEK_UTF8, 0);
    ASSERT_EQ(morvek_stream_feed(s, in.data(), in.size(), out, need - 1), MORVEK_ERROR_ROOM);
    std::ptrdiff_t n = morvek_stream_feed(s, in.data(), in.size(), out, need);
    ASSERT_GE(n, 0);
    std::string got(reinterpret_cast<char*>(out), static_cast<std::size_t>(n));
    // The rest is "Hoxtsu" less what came out: too big for a room of one.
    ASSERT_EQ(morvek_stream_finish(s, out, 1), MORVEK_ERROR_ROOM);
    n = morvek_stream_finish(s, out, sizeof out);
    ASSERT_GE(n, 0);
    got.append(reinterpret_cast<char*>(out), static_cast<std::size_t>(n));
    EXPECT_EQ(got, "Hoxtsu");
    morvek_stream_free(s);
}

// After finish, a stream starts a new text: no open run, no cut code, no
// Ctrl-Z goes over.
TEST(Api, StreamsStartOverAfterFinish) {
    morvek_stream* s = morvek_stream_new(MORVEK_CAPITAL, MORVEK_SHIFT_JIS, MORVEK_DOS_TEXT);
    std::vector<unsigned char> out(256);
    auto feed_and_finish = [&](const std::string& in) {
        std::string got;
        std::ptrdiff_t n = morvek_stream_feed(s, in.data(), in.size(), out.data(), out.size());
        got.append(reinterpret_cast<char*>(out.data()), static_cast<std::size_t>(n));
        n = morvek_stream_finish(s, out.data(), out.size());
        got.append(reinterpret_cast<char*>(out.data()), static_cast<std::size_t>(n));
        return got;
    };
    EXPECT_EQ(feed_and_finish(sjis("かっ") + "\x82"), "Kaxtsu\x82");
    EXPECT_EQ(feed_and_finish(sjis("か")), "Ka");
    EXPECT_EQ(feed_and_finish(sjis("か") + "\x1a" + sjis("き")), "Ka");
    EXPECT_EQ(feed_and_finish(sjis("き")), "Ki");
    EXPECT_EQ(feed_and_finish("\r"), "");
    EXPECT_EQ(feed_and_finish("\n"), "\r\n");
    morvek_stream_free(s);
}

// Streams on several threads at once, each its own text and style.
TEST(Api, StreamsOnThreadsAtOnce) {
    std::string text;
    for (int i = 0; i < 20000; ++i) text += i % 7 ? "きゃく、カメラ。" : "ちょっと\n";
    const std::string sjis_text = sjis(text);
    std::vector<std::string> got(8), want(8);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        const options o{static_cast<letter_style>(t % 6), t % 2 ? MORVEK_UTF8 : MORVEK_SHIFT_JIS, MORVEK_DOS_TEXT};
        const std::string& in = t % 2 ? text : sjis_text;
        want[t] = convert(in, o);
        threads.emplace_back([&, o, t] { got[t] = convert_in_pieces(in, o, 0, 1000 + t); });
    }
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < 8; ++t) EXPECT_EQ(got[t], want[t]) << "thread " << t;
}

}  // namespace
}  // namespace morvek
