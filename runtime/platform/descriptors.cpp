#include "platform/descriptors.h"

#include <unistd.h>

namespace fbrt::descriptors {

bool close(int fd) { return ::close(fd) == 0; }

}  // namespace fbrt::descriptors
