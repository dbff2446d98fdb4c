// The transform's entry, and the implementations of its step.
//
// The hot path, from libmorvek's calls (lib/morvek.cpp) down:
//
//   morvek_convert / morvek_stream_convert
//     transform                          the chosen implementation, here
//       <impl>::transform                avx2.cpp, sse2.cpp, neon.cpp, simd128.cpp,
//                                        scalar.cpp
//         transform_with                 the encoding     (generic/pass.h)
//           transform_in_encoding        the letter style
//             transform_in_style         held letters, the loop of paths
//               vector_steps::convert    (generic/steps.h)
//                 convert_steps          whole 64-byte steps
//                   masks_of             each step's masks (generic/masks.h)
//                   take_step            its codes: take_codes, take_dense_codes, take_line_ends
//                     apply_action       one look-up in the action table (tables.h)
//                 convert_partial        the input's last bytes, the end of the output capacity
//               convert_codes            code by code (generic/code_by_code.h)
//
// The tables come from the rules at compile time (tables.cpp, from
// syllables.h, small_kana.h, kana_rules.h and letters.h).
#include "converter/implementations.h"

namespace morvek {

namespace {

bool always() { return true; }

#ifdef MORVEK_X86_64
// BMI and POPCNT come with AVX2 in practice, but nothing promises them.
bool has_avx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
           __builtin_cpu_supports("popcnt");
}
#endif

const implementation* first_available() {
    for (int i = 0; i < IMPLEMENTATION_COUNT; ++i)
        if (IMPLEMENTATIONS[i].available()) return &IMPLEMENTATIONS[i];
    return &IMPLEMENTATIONS[IMPLEMENTATION_COUNT - 1];
}

}  // namespace

const implementation IMPLEMENTATIONS[] = {
#ifdef MORVEK_X86_64
    {"avx2", has_avx2, avx2::transform},
    {"sse2", always, sse2::transform},
#endif
#ifdef MORVEK_AARCH64
    {"neon", always, neon::transform},
#endif
#ifdef MORVEK_SIMD128
    {"simd128", always, simd128::transform},
#endif
    {"scalar", always, scalar::transform},
};
const int IMPLEMENTATION_COUNT = sizeof IMPLEMENTATIONS / sizeof IMPLEMENTATIONS[0];

namespace {

// Chosen once, before main runs; read-only afterwards but for the tests.
const implementation* chosen = first_available();

}  // namespace

// Before the choice (from another library's start-up code), the same one.
const implementation* chosen_implementation() { return chosen != nullptr ? chosen : first_available(); }

void choose_implementation(const implementation* i) { chosen = i; }

void start_transform(transform_state* s, letter_style style, text_encoding encoding, bool dos_text) {
    *s = transform_state{};
    s->style = style;
    s->encoding = encoding;
    s->dos_text = dos_text;
}

transform_result transform(transform_state* s, const unsigned char* src, std::size_t src_len, unsigned char* dst,
                           std::size_t dst_len, bool at_end) {
    return chosen_implementation()->step(s, src, src_len, dst, dst_len, at_end);
}

}  // namespace morvek
