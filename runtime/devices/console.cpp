// Not yet built: the console and keyboard devices. Output goes straight to the
// terminal; input reports end of data.
#include "devices/devices.h"
#include "devices/direct.h"

namespace fbrt {

std::int32_t openi0() { return 0; }
std::int32_t chin0() { return 26; }
std::int32_t openi1() { return 0; }
std::int32_t chin1() { return 26; }
std::int32_t conout(std::int32_t c) { return putcharnow(c); }

}  // namespace fbrt
