// The upper-case form of file names where the host gives none of its own:
// the simple upper-case mapping of Unicode, which Windows follows.
#include "platform/case_table.h"
#include "platform/command_words.h"

namespace morvek {

namespace {

// The runs ascend and do not overlap, and each maps within the plane, so
// that a search by `last` finds the one run that may hold a character.
constexpr bool runs_in_order() {
    char32_t after = 0;
    for (const case_run& r : UPPER_CASE_RUNS) {
        if (r.first < after || r.last < r.first || (r.step != 1 && r.step != 2)) return false;
        if (r.first + r.delta < 0 || r.last + r.delta > 0xFFFF) return false;
        after = static_cast<char32_t>(r.last) + 1;
    }
    return true;
}
static_assert(runs_in_order());

}  // namespace

char32_t name_upper(char32_t c) {
    if (c > 0xFFFF) return c;
    std::size_t lo = 0, hi = sizeof UPPER_CASE_RUNS / sizeof UPPER_CASE_RUNS[0];
    while (lo < hi) {
        const std::size_t mid = (lo + hi) / 2;
        if (UPPER_CASE_RUNS[mid].last < c)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == sizeof UPPER_CASE_RUNS / sizeof UPPER_CASE_RUNS[0]) return c;
    const case_run& r = UPPER_CASE_RUNS[lo];
    if (c < r.first || (c - r.first) % r.step != 0) return c;
    return static_cast<char32_t>(static_cast<std::int32_t>(c) + r.delta);
}

}  // namespace morvek
