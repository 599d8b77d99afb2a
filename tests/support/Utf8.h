// UTF-8 of one code point, for tests that build text character by character:
// the program's own encoder.
#pragma once

#include "app/charset/Utf8.h"

namespace test_support {
using ::Utf8;
}  // namespace test_support
