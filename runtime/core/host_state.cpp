#include "core/host_state.h"

namespace fbrt {

HostState host;

}  // namespace fbrt
