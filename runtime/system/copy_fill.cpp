// Moving and filling application memory.
#include <fbrt/intrinsics.h>

#include <cstring>

#include "display/damage.h"

extern "C" {

// A byte-by-byte copy that runs away from the overlap (backwards when the
// destination lies above the source) leaves exactly what the C library's
// move leaves, whatever the alignment, so the move is handed over whole:
// its widest loads and stores beat any block loop of our own.
void intr100(fbrt::Addr destination, fbrt::Addr source, std::uint32_t count) {
  using namespace fbrt;
  if (destination == source || count == 0) return;
  std::memmove(ptr(destination), ptr(source), count);
  damage::bytes(destination, count);
}

// Only the bytes stored matter, not the order or width of the stores, so the
// whole run is one call of the C library's fill, whose widest aligned stores
// beat a loop of our own at both ends.
void intr101(fbrt::Addr destination, std::int32_t value, std::uint32_t count) {
  using namespace fbrt;
  std::memset(ptr(destination), value & 255, count);
  damage::bytes(destination, count);
}

}  // extern "C"
