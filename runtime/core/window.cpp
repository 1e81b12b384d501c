#include "core/window.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <utility>

#include "core/dseg.h"
#include "platform/mappings.h"
#include "platform/notes.h"

namespace fbrt {

std::byte* window_base = window::base();

namespace window {
namespace {

constexpr std::size_t kPage = 4096;
constexpr std::size_t kStaticBytes = 0x00100000;
constexpr std::size_t kBlocksBytes32 = std::size_t{64} << 20;

// Address space the window takes besides the program's own: the whole
// reservation on a 64-bit host, the regions one by one on a 32-bit host.
constexpr std::uint64_t kAddressSpaceNeeded =
    kReserved
        ? kWindowBytes
        : std::uint64_t{kStaticBytes} + kHeapBytes + kPage + (kConstHi - kConstLo) + kBlocksBytes32;

// Memory the window commits at start-up, which counts against a data limit.
constexpr std::uint64_t kDataNeeded =
    std::uint64_t{kStaticBytes} + kHeapBytes + (kConstHi - kConstLo);

// Runs during static initialisation, before the terminal is touched, so
// nothing is to be put back: the process ends at once with the failure
// status, and leaves no core behind for a limit the user can lift (the
// usual reason is one on the address space or on the process's data).
[[noreturn]] void fail() {
  const char* why = std::strerror(errno);
  const unsigned long long need_kib = kAddressSpaceNeeded >> 10;
  const std::uint64_t limit = mappings::address_space_limit();
  const std::uint64_t data = mappings::data_limit();
  if (data != 0 && data < kDataNeeded + (std::uint64_t{16} << 20)) {
    notes::say(
        "cannot reserve application memory (%s): it needs %llu KiB of data besides the "
        "program's own, and `ulimit -d` limits the process to %llu KiB",
        why, static_cast<unsigned long long>(kDataNeeded >> 10),
        static_cast<unsigned long long>(data >> 10));
  } else if (limit != 0) {
    notes::say(
        "cannot reserve application memory (%s): it needs %llu KiB of address space besides the "
        "program's own, and `ulimit -v` limits the process to %llu KiB",
        why, need_kib, static_cast<unsigned long long>(limit >> 10));
  } else {
    notes::say(
        "cannot reserve application memory (%s): it needs %llu KiB of address space besides the "
        "program's own",
        why, need_kib);
  }
  std::_Exit(EXIT_FAILURE);
}

// The C and C++ libraries allocate after the window is placed: the C++
// library's reserve for exceptions among the first (without it any failed
// allocation ends the process at once, whatever would catch it), then what
// start-up opens. A limit that leaves less than this beside the window is
// met here with the message rather than there.
constexpr std::size_t kRoomBeside = std::size_t{1} << 20;

void room_left_beside() {
  std::byte* p = mappings::allocate(kRoomBeside);
  if (!p) fail();
  mappings::unmap(p, kRoomBeside);
}

struct Layout {
  std::byte* base = nullptr;     // host address of application address 0
  std::byte* statics = nullptr;  // host address of the static region
  Addr heaplo = 0;
  Addr constlo = 0;
  Addr consthi = 0;
  Addr constnext = 0;
  Addr blockslo = 0;
  Addr blockshi = 0;
  Addr blockscommitted = 0;  // the blocks' memory is read-write up to here
  Addr fb = 0;               // current framebuffer mapping, 0 for none
  std::size_t fbbytes = 0;
};

// Fresh read-write zero pages at a fixed host address inside the window.
void commit(std::byte* at, std::size_t bytes) {
  if (!mappings::commit(at, bytes)) fail();
}

// Used by the 32-bit layout only.
[[maybe_unused]] std::byte* anywhere(std::size_t bytes) {
  std::byte* p = mappings::allocate(bytes);
  if (!p) fail();
  return p;
}

#if defined(__SANITIZE_THREAD__)
extern "C" void AnnotateBenignRaceSized(const char* file, int line, const volatile void* memory,
                                        unsigned long bytes, const char* description);
#endif

// The framebuffer place holds the picture. Something else reads it while the
// program draws: the display, another process (a viewer of a virtual
// framebuffer) or the presenter thread of an emulated screen, which compares
// and converts rows with no ordering against the stores that drew them.
// ThreadSanitizer is told so once, for the whole place, so that what it
// reports is what else threads share. A suppression would be matched only
// after the sanitizer has rebuilt the other thread's stack, for every store
// that races, which slows drawing past what the tests wait for.
void picture_read_while_drawn([[maybe_unused]] std::byte* base) {
#if defined(__SANITIZE_THREAD__)
  AnnotateBenignRaceSized(__FILE__, __LINE__, base + kFramebufLo, kWindowBytes - kFramebufLo,
                          "the picture, read while it is drawn");
#endif
}

Layout make_layout() {
  Layout l;
  if constexpr (kReserved) {
    l.base = mappings::reserve(kWindowBytes);
    if (!l.base) fail();
    picture_read_while_drawn(l.base);
    l.statics = l.base + kStaticLo;
    commit(l.statics, kStaticBytes);
    l.heaplo = kHeapLo;
    // The heap; the page above it stays PROT_NONE as a guard.
    commit(l.base + kHeapLo, kHeapBytes);
    l.constlo = l.constnext = kConstLo;
    l.consthi = kConstHi;
    commit(l.base + kConstLo, kConstHi - kConstLo);
    // The blocks' place stays reserved until blocks take it: committed
    // memory counts against a data limit (`ulimit -d`) whether it is used
    // or not, and the C library's own heap must fit under it too.
    l.blockslo = l.blockscommitted = kBlocksLo;
    l.blockshi = kBlocksHi;
  } else {
    // 32-bit host: machine addresses are application addresses.
    l.base = nullptr;
    l.statics = anywhere(kStaticBytes);
    std::byte* heap = anywhere(kHeapBytes + kPage);
    mappings::protect_none(heap + kHeapBytes, kPage);
    l.heaplo = static_cast<Addr>(reinterpret_cast<std::uintptr_t>(heap));
    std::byte* consts = anywhere(kConstHi - kConstLo);
    l.constlo = l.constnext = static_cast<Addr>(reinterpret_cast<std::uintptr_t>(consts));
    l.consthi = l.constlo + (kConstHi - kConstLo);
    std::byte* blocks = mappings::reserve(kBlocksBytes32);
    if (!blocks) fail();
    l.blockslo = l.blockscommitted = static_cast<Addr>(reinterpret_cast<std::uintptr_t>(blocks));
    l.blockshi = l.blockslo + static_cast<Addr>(kBlocksBytes32);
  }
  room_left_beside();
  return l;
}

Layout& layout() {
  static Layout l = make_layout();
  return l;
}

// Free and used system blocks, kept in library memory so that an application
// writing past a block cannot corrupt the allocator. A block costs one map
// node, taken when it is handed out; the node moves between the two maps
// afterwards, so that only handing out a block can run out of memory, and
// then it refuses the block and changes nothing.
struct Blocks {
  std::map<Addr, std::size_t> free;
  std::map<Addr, std::size_t> used;
  Addr next = 0;
};

Blocks& blocks() {
  static Blocks b;
  return b;
}

std::size_t round_up(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

// The blocks' memory read-write up to `end`, a MiB at a time.
bool commit_blocks(Layout& l, Addr end) {
  constexpr std::size_t kStep = std::size_t{1} << 20;
  if (end <= l.blockscommitted) return true;
  const Addr to = static_cast<Addr>(
      std::min<std::uint64_t>(round_up(end - l.blockslo, kStep) + l.blockslo, l.blockshi));
  if (!mappings::commit(ptr(l.blockscommitted), to - l.blockscommitted)) return false;
  l.blockscommitted = to;
  return true;
}

}  // namespace

std::byte* base() { return layout().base; }
Addr heaplo() { return layout().heaplo; }
void* static_region() { return layout().statics; }

namespace {

// Maps `bytes` at the framebuffer place with `map` (given the place, or null
// on a host without a window), replacing the mapping there.
template <class Map>
Addr map_framebuffer(std::size_t bytes, Map map) {
  Layout& l = layout();
  unmap_shared();
  if (bytes == 0) return 0;
  if constexpr (kReserved) {
    if (bytes > kWindowBytes - kFramebufLo) return 0;
    if (!map(l.base + kFramebufLo)) {
      // A refused fixed mapping may have dropped the reservation there: put
      // it back.
      const int err = errno;
      mappings::make_inaccessible(l.base + kFramebufLo, bytes);
      errno = err;
      return 0;
    }
    l.fb = kFramebufLo;
  } else {
    std::byte* p = map(nullptr);
    if (!p) return 0;
    l.fb = static_cast<Addr>(reinterpret_cast<std::uintptr_t>(p));
  }
  l.fbbytes = bytes;
  return l.fb;
}

}  // namespace

Addr map_shared(int fd, std::size_t bytes, off_t offset) {
  return map_framebuffer(bytes,
                         [&](std::byte* at) { return mappings::map_file(at, fd, bytes, offset); });
}

Addr map_anonymous(std::size_t bytes) {
  return map_framebuffer(bytes,
                         [&](std::byte* at) { return mappings::map_shared_anonymous(at, bytes); });
}

void unmap_shared() {
  Layout& l = layout();
  if (l.fb == 0) return;
  if constexpr (kReserved) {
    mappings::make_inaccessible(l.base + l.fb, l.fbbytes);
  } else {
    mappings::unmap(ptr(l.fb), l.fbbytes);
  }
  l.fb = 0;
  l.fbbytes = 0;
}

Addr place_constant(const void* data, std::size_t bytes) {
  Layout& l = layout();
  const std::size_t room = l.consthi - l.constnext;
  const std::size_t need = round_up(bytes, 16);
  if (need > room) return 0;
  Addr a = l.constnext;
  std::memcpy(ptr(a), data, bytes);
  l.constnext += static_cast<Addr>(need);
  return a;
}

void seal_constants() {
  Layout& l = layout();
  mappings::protect_read_only(ptr(l.constlo), l.consthi - l.constlo);
}

Addr block_alloc(std::size_t bytes) {
  Layout& l = layout();
  Blocks& b = blocks();
  if (b.next == 0) b.next = l.blockslo;
  // 64-bit arithmetic: on a 32-bit host a size near 4 GiB must not wrap.
  const std::uint64_t want = (std::uint64_t{bytes == 0 ? 1 : bytes} + 15) / 16 * 16;
  if (want > l.blockshi - l.blockslo) return 0;
  const auto need = static_cast<std::size_t>(want);
  auto fit = b.free.begin();
  while (fit != b.free.end() && fit->second < need) ++fit;
  if (fit == b.free.end() && need > l.blockshi - b.next) return 0;
  if (fit == b.free.end() && !commit_blocks(l, b.next + static_cast<Addr>(need))) return 0;
  const Addr a = fit != b.free.end() ? fit->first : b.next;
  try {
    b.used.emplace(a, need);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  if (fit == b.free.end()) {
    b.next += static_cast<Addr>(need);
  } else if (fit->second == need) {
    b.free.erase(fit);
  } else {
    // What is left of the free block keeps its node under its new start.
    auto rest = b.free.extract(fit);
    rest.key() = a + static_cast<Addr>(need);
    rest.mapped() -= need;
    b.free.insert(std::move(rest));
  }
  return a;
}

bool block_free(Addr a) {
  Blocks& b = blocks();
  auto it = b.used.find(a);
  if (it == b.used.end()) return false;
  auto block = b.used.extract(it);
  std::size_t& size = block.mapped();
  // Coalesce with the free neighbours on both sides.
  auto next = b.free.lower_bound(a);
  if (next != b.free.end() && next->first == a + size) {
    size += next->second;
    next = b.free.erase(next);
  }
  if (next != b.free.begin()) {
    auto prev = std::prev(next);
    if (prev->first + prev->second == a) {
      prev->second += size;
      return true;
    }
  }
  b.free.insert(std::move(block));
  return true;
}

namespace {

bool inside(std::uint64_t a, std::uint64_t lo, std::uint64_t bytes) {
  return a >= lo && a - lo < bytes;
}

constexpr const char* kUnmapped = "unmapped";

}  // namespace

const char* region_of(std::uint64_t a) {
  const Layout& l = layout();
  const auto statics = static_cast<std::uint64_t>(addr(l.statics));
  if (inside(a, statics, kStaticBytes)) return "library storage";
  if (inside(a, l.constlo, l.consthi - l.constlo)) return "read-only constants";
  if (inside(a, l.heaplo, kHeapBytes)) return "heap";
  // On a 64-bit host everything up to the system blocks is left unmapped
  // above the heap; on a 32-bit host one page is.
  const std::uint64_t guard = kReserved ? kBlocksLo - (kHeapLo + kHeapBytes) : kPage;
  if (inside(a, std::uint64_t{l.heaplo} + kHeapBytes, guard)) return "heap guard";
  if (inside(a, l.blockslo, l.blockshi - l.blockslo)) return "system blocks";
  if (l.fb != 0 && inside(a, l.fb, l.fbbytes)) return "framebuffer";
  if (a < kStaticLo) return "null zone";
  return kUnmapped;
}

bool application_address(const void* host, std::uint64_t& a) {
  const auto h = reinterpret_cast<std::uintptr_t>(host);
  if constexpr (kReserved) {
    const auto b = reinterpret_cast<std::uintptr_t>(layout().base);
    if (h < b || h - b >= kWindowBytes) return false;
    a = h - b;
    return true;
  } else {
    a = h;
    return region_of(a) != kUnmapped;
  }
}

}  // namespace window
}  // namespace fbrt
