#include "converter/scan.h"

void convert_stream(text_stream* in, text_stream* out, letter_style style) {
#ifdef MORVEK_AVX2
    // BMI comes with AVX2 in practice, but nothing promises it.
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2"))
        return convert_stream_avx2(in, out, style);
#endif
    convert_in_any_style(in, out, style);
}
