// Built with AVX2 and BMI (see CMakeLists.txt); called only where the processor
// has them. BMI takes an instruction off each code (blsr) and a few off each
// step (andn, shlx).
#include "converter/scan.h"

void convert_stream_avx2(text_stream* in, text_stream* out, letter_style style) {
    convert_in_any_style(in, out, style);
}
