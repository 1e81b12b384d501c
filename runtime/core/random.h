// The random numbers, for the library's own use.
#pragma once

namespace fbrt {

// Seeds the random numbers from the microsecond clock.
void ranint();

}  // namespace fbrt
