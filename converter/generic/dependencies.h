// What the generic pass (converter/generic/) needs, included by each
// implementation's source at file scope before it opens its namespace and
// includes the generic files into it.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "converter/codes.h"
#include "converter/implementations.h"
#include "converter/letters.h"
#include "converter/tables.h"
#include "converter/transform.h"
