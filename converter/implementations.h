// The implementations of the transform's step, fastest first: each gives
// exactly the same bytes. The first that the processor can run is chosen
// when the program starts; tests and the fuzzer run every one in turn.
#pragma once

#include "converter/transform.h"

// Each implementation in a namespace of its own, with everything its source
// compiles, so that nothing built for one instruction set is shared.
namespace morvek::scalar {
transform_result transform(transform_state*, const unsigned char*, std::size_t, unsigned char*, std::size_t, bool);
}
#ifdef MORVEK_X86_64
namespace morvek::sse2 {
transform_result transform(transform_state*, const unsigned char*, std::size_t, unsigned char*, std::size_t, bool);
}
namespace morvek::avx2 {
transform_result transform(transform_state*, const unsigned char*, std::size_t, unsigned char*, std::size_t, bool);
}
#endif
#ifdef MORVEK_AARCH64
namespace morvek::neon {
transform_result transform(transform_state*, const unsigned char*, std::size_t, unsigned char*, std::size_t, bool);
}
#endif
#ifdef MORVEK_SIMD128
namespace morvek::simd128 {
transform_result transform(transform_state*, const unsigned char*, std::size_t, unsigned char*, std::size_t, bool);
}
#endif

namespace morvek {

using transform_step = transform_result (*)(transform_state*, const unsigned char*, std::size_t, unsigned char*,
                                            std::size_t, bool);

struct implementation {
    const char* name;
    bool (*available)();
    transform_step step;
};

extern const implementation IMPLEMENTATIONS[];
extern const int IMPLEMENTATION_COUNT;

// The implementation that transform() calls.
const implementation* chosen_implementation();
// Makes transform() call `i` from now on (tests and the fuzzer only).
void choose_implementation(const implementation* i);

}  // namespace morvek
