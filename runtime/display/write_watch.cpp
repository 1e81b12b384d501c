#include "display/write_watch.h"

#include <atomic>
#include <csignal>

#include "platform/mappings.h"
#include "platform/signals.h"

namespace fbrt::watch {

namespace {

// Read by the fault handler at any moment: atomics only. The tracked range
// stays as it is while anything can be armed inside it.
std::atomic<std::uintptr_t> tracked_from{0};
std::atomic<std::uintptr_t> tracked_to{0};
std::atomic<bool> protecting{false};
std::atomic<std::uint32_t> faults{0};
std::atomic<void (*)()> on_store{nullptr};

std::byte* at(std::uintptr_t a) { return reinterpret_cast<std::byte*>(a); }

// The whole tracked screen writable: whatever was armed inside it, and
// every page a store can fault in.
void release() {
  const std::uintptr_t from = tracked_from.load(), to = tracked_to.load();
  if (to > from) mappings::set_writable(at(from), to - from, true);
}

bool on_fault(void* address, int code) {
  if (code != SEGV_ACCERR) return false;
  const auto a = reinterpret_cast<std::uintptr_t>(address);
  if (a < tracked_from.load() || a >= tracked_to.load()) return false;
  release();
  protecting.store(false);
  faults.fetch_add(1);
  if (void (*woken)() = on_store.load()) woken();
  return true;
}

}  // namespace

void track(std::uint8_t* from, std::size_t bytes, void (*woken)()) {
  untrack();
  const std::size_t page = mappings::page_bytes();
  const auto lo = reinterpret_cast<std::uintptr_t>(from) / page * page;
  const auto hi = (reinterpret_cast<std::uintptr_t>(from) + bytes + page - 1) / page * page;
  on_store.store(woken);
  faults.store(0);
  tracked_from.store(lo);
  tracked_to.store(hi);
  signals::set_fault_filter(on_fault);
}

void untrack() {
  disarm();
  tracked_to.store(0);
  tracked_from.store(0);
  on_store.store(nullptr);
}

bool arm(const std::uint8_t* from, std::size_t bytes) {
  const std::size_t page = mappings::page_bytes();
  const auto a = reinterpret_cast<std::uintptr_t>(from);
  const std::uintptr_t lo = a / page * page, hi = (a + bytes + page - 1) / page * page;
  if (lo < tracked_from.load() || hi > tracked_to.load() || hi <= lo) return false;
  // A fault that the library's handler does not see would end the program.
  if (!signals::faults_reach_filter()) return false;
  protecting.store(true);
  if (mappings::set_writable(at(lo), hi - lo, false)) return true;
  protecting.store(false);
  return false;
}

void disarm() {
  if (!protecting.exchange(false)) return;
  release();
}

bool armed() { return protecting.load(); }

std::uint32_t caught() { return faults.load(); }

}  // namespace fbrt::watch
