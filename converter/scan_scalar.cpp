// The pass code by code, for any processor.
#include "converter/implementations.h"
#define MORVEK_IMPLEMENTATION scalar
#include "converter/scan.h"

namespace morvek::scalar {

transform_result transform(transform_state* s, const unsigned char* src, std::size_t src_len, unsigned char* dst,
                           std::size_t dst_len, bool at_end) {
    return transform_with<void>(s, src, src_len, dst, dst_len, at_end);
}

}  // namespace morvek::scalar
