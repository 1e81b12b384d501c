// The per-start steps: at the first start and again at every restart, fresh
// heap, seed, text window and file device, the command line once more on the
// string buffer device, console blanking off, then the application.
#include <fbrt/intrinsics.h>

#include "core/dseg.h"
#include "core/heap.h"
#include "core/random.h"
#include "devices/devices.h"
#include "devices/direct.h"
#include "graphics/textdev.h"
#include "lifecycle/steps.h"

namespace fbrt::lifecycle {

std::int32_t start_application(int argc, char** argv) {
  reset_heap();
  ranint();
  fullwind();
  openi3();
  openo3();
  for (int i = 1; i < argc; ++i) {
    for (const char* p = argv[i]; *p; ++p) psout(static_cast<unsigned char>(*p));
    psout(' ');
  }
  text(noblank);
  dseg.stkptr = heaplo();
  return progrm();
}

}  // namespace fbrt::lifecycle
