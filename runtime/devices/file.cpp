// Not yet built: the file device.
#include "devices/devices.h"

namespace fbrt {

std::int32_t openi3() { return 0; }
std::int32_t openo3() { return 0; }
std::int32_t chin3() { return 26; }
std::int32_t chout3(std::int32_t) { return 0; }
std::int32_t close3() { return 0; }

}  // namespace fbrt
