#include <fbrt/memory.h>

#include <cstdlib>

#include "core/window.h"
#include "platform/notes.h"

namespace fbrt {

namespace {
// Constant-initialised, so registration during static initialisation is safe
// in any order.
Constant* registered = nullptr;
bool loaded = false;
}  // namespace

Constant::Constant(const void* data, std::size_t size) noexcept : data_(data), size_(size) {
  next_ = registered;
  registered = this;
}

void load_constants() {
  if (loaded) return;
  loaded = true;
  for (Constant* c = registered; c; c = c->next_) {
    c->addr_ = window::place_constant(c->data_, c->size_);
    if (c->addr_ == 0) {
      // Start-up cannot go on; exit() puts the console back as any end does.
      notes::say("application constants exceed their region");
      std::exit(EXIT_FAILURE);
    }
  }
  window::seal_constants();
}

}  // namespace fbrt
