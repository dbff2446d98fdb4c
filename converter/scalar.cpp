// The pass code by code, for any processor: the generic pass without the
// bulk path.
#include "converter/generic/dependencies.h"

namespace morvek::scalar {

#define MORVEK_GENERIC
#include "converter/generic/writing.h"
#include "converter/generic/code_by_code.h"
#include "converter/generic/pass.h"
#undef MORVEK_GENERIC

transform_result transform(transform_state* s, const unsigned char* src, std::size_t src_len, unsigned char* dst,
                           std::size_t dst_len, bool at_end) {
    return transform_with<void>(s, src, src_len, dst, dst_len, at_end);
}

}  // namespace morvek::scalar
