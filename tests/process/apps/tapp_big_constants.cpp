// Test application whose constants do not fit the region start-up copies
// them into: start-up cannot go on, and says so.
#include <fbrt/intrinsics.h>

namespace {
// Zero bytes take no room in the program file.
char kTooBig[15 << 20];
const fbrt::Constant too_big(kTooBig, sizeof kTooBig);
}  // namespace

extern "C" std::int32_t progrm() { return static_cast<std::int32_t>(too_big.addr()); }
