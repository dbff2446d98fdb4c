// morvek-filter --table: the romaji of every kana as the converter itself
// gives them, so that the table cannot go stale.
#pragma once

#include "platform/file_stream.h"

namespace morvek {

// One line a kana (the 83 hiragana, then ヴ, ヵ and ヶ): the kana, its
// romaji alone, followed by each small kana (of its own script; ヵ and ヶ
// are katakana), after a small tsu, and before the long-vowel mark; fields
// apart by tabs, under a line that names them. All in `encoding` and
// `style`; CR LF line ends with `dos_text`.
void write_table(file_stream* out, int style, int encoding, bool dos_text);

}  // namespace morvek
