// The implementations of the transform's step, fastest first: each gives
// exactly the same bytes. The first that the processor can run is chosen
// when the program starts; tests and the fuzzer run every one in turn.
#pragma once

#include "converter/transform.h"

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

transform_result transform_scalar(transform_state*, const unsigned char*, std::size_t, unsigned char*, std::size_t,
                                  bool);
#ifdef MORVEK_X86_64
transform_result transform_sse2(transform_state*, const unsigned char*, std::size_t, unsigned char*, std::size_t,
                                bool);
transform_result transform_avx2(transform_state*, const unsigned char*, std::size_t, unsigned char*, std::size_t,
                                bool);
#endif
