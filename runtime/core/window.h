// The application window: where each region the application can address
// lives, and the few operations that place memory there.
#pragma once

#include <fbrt/memory.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace fbrt::window {

// Layout on a 64-bit host (application addresses). The first 64 KiB stay
// unmapped so that address 0 faults.
inline constexpr Addr kStaticLo = 0x00010000;  // dseg and the library's static storage
inline constexpr Addr kConstLo = 0x00200000;   // application constants, read-only
inline constexpr Addr kConstHi = 0x01000000;
inline constexpr Addr kHeapLo = 0x01000000;  // 64 MiB heap, then an unmapped guard
inline constexpr std::uint32_t kHeapBytes = 0x04000000;
inline constexpr Addr kBlocksLo = 0x06000000;  // system blocks (intr73)
inline constexpr Addr kBlocksHi = 0x40000000;
inline constexpr Addr kFramebufLo = 0x40000000;  // framebuffer mappings
inline constexpr std::uint64_t kWindowBytes = std::uint64_t{8} << 30;

// True when the host has a reserved window (64-bit); false when application
// addresses are machine addresses (32-bit host).
inline constexpr bool kReserved = sizeof(void*) == 8;

// Reserves the window (once) and maps the static region. Called during static
// initialisation, before anything else uses application memory.
std::byte* base();

Addr heaplo();

// Host memory of the static region: dseg first, then the other statics.
void* static_region();

// Maps `bytes` of the open file `fd` from `offset` (a multiple of the page
// size), shared and read-write, at the framebuffer place of the window,
// replacing an earlier mapping there. Returns the mapping's address, or 0
// when the kernel refuses (the old mapping is then gone and the place is
// inaccessible).
Addr map_shared(int fd, std::size_t bytes, off_t offset = 0);
// The same with `bytes` of fresh zero-filled memory of no file.
Addr map_anonymous(std::size_t bytes);
void unmap_shared();

// Copies `bytes` into the constant region; returns the address or 0 when full.
Addr place_constant(const void* data, std::size_t bytes);
void seal_constants();

// System blocks for intr73 / intr74: storage confined to the window, with no
// bookkeeping inside application memory.
Addr block_alloc(std::size_t bytes);
bool block_free(Addr a);

// Where a faulting host address lies, for the line a fault prints. Both are
// async-signal-safe: they only read the layout.
//
// The application address of `host`, when the application can reach it:
// anywhere inside the window on a 64-bit host (an address plus a count goes
// up to 8 GiB); on a 32-bit host inside one of the window's regions or the
// null zone below kStaticLo.
bool application_address(const void* host, std::uint64_t& a);

// What lies at application address `a`: "null zone", "library storage",
// "read-only constants", "heap", "heap guard", "system blocks",
// "framebuffer" or "unmapped".
const char* region_of(std::uint64_t a);

}  // namespace fbrt::window
