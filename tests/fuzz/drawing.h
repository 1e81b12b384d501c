// One drawing operation taken from the fuzzer's bytes: points, lines, block
// copies from fenced pictures, text windows and recolouring, attributes,
// fonts (fenced tables and the built-in ones), graphics text through device
// 6 and the numbers written there. Shared by the targets that draw.
#pragma once

#include "harness.h"

namespace fbrt::fuzz {

void drawing_operation(Reader& in);

}  // namespace fbrt::fuzz
