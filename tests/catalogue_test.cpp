// The Japanese catalogue holds exactly the Shift-JIS bytes of its texts.
#include <gtest/gtest.h>

#include "frontend/catalogue.h"
#include "tests/support.h"

namespace morvek {

// Each message is decoded to UTF-8 and compared whole, so the %s and the final newline count too.
// The table is written by hand: a message without a row here goes unchecked.
TEST(JapaneseCatalogue, DecodesToItsTexts) {
    const struct {
        const char* bytes;
        const char* text;
    } entries[] = {
        {catalogue.msg_usage, "用法: %s [-aAsSzZ] 変換元ファイル名 変換先ファイル名\n"},
        {catalogue.msg_open_input_failed, "入力ファイルのオープンに失敗しました。\n"},
        {catalogue.msg_open_output_failed, "出力ファイルのオープンに失敗しました。\n"},
        {catalogue.msg_progress, "変換しています。\n"},
        {catalogue.msg_close_input_failed, "入力ファイルのクローズに失敗しました。\n"},
        {catalogue.msg_close_output_failed, "出力ファイルのクローズに失敗しました。\n"},
        {catalogue.msg_success, "変換終了。\n"},
    };
    for (const auto& e : entries) {
        bool ok;
        std::string decoded = utf8_of_sjis(e.bytes, &ok);
        // EXPECT rather than ASSERT lets the remaining messages run after a mismatch; the hex
        // names the failing entry by its raw bytes.
        EXPECT_TRUE(ok) << hex(e.bytes);
        EXPECT_EQ(decoded, e.text) << hex(e.bytes);
    }
}

}  // namespace morvek
