// Application memory: the 32-bit addresses that applications see, and the one
// path from such an address to host memory.
//
// On a 64-bit host the library reserves an 8 GiB window at start-up and maps
// every region the application can address inside its first 4 GiB, so that
// host memory for address a is window_base + a. Any 32-bit address plus any
// 32-bit count stays inside the window: a wrong address faults there and can
// never reach the library's own objects. On a 32-bit host window_base is null
// and addresses are machine addresses.
#pragma once

#include <fbrt/screen_changes.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fbrt {

using Addr = std::uint32_t;

// Set before main runs (the window is reserved during static initialisation).
extern std::byte* window_base;

template <class T = std::byte>
inline T* ptr(Addr a) noexcept {
  if constexpr (sizeof(void*) == 4) {
    return reinterpret_cast<T*>(static_cast<std::uintptr_t>(a));
  } else {
    return reinterpret_cast<T*>(window_base + a);
  }
}

inline Addr addr(const void* p) noexcept {
  if constexpr (sizeof(void*) == 4) {
    return static_cast<Addr>(reinterpret_cast<std::uintptr_t>(p));
  } else {
    return static_cast<Addr>(static_cast<const std::byte*>(p) - window_base);
  }
}

// The pokes record a change of the screen (fbrt/screen_changes.h) when they
// store into it.
inline std::uint8_t peek8(Addr a) noexcept { return *ptr<std::uint8_t>(a); }
inline void poke8(Addr a, std::uint32_t v) noexcept {
  *ptr<std::uint8_t>(a) = static_cast<std::uint8_t>(v);
  detail::changed_byte(a);
}
inline std::uint16_t peek16(Addr a) noexcept {
  std::uint16_t v;
  std::memcpy(&v, ptr(a), sizeof v);
  return v;
}
inline void poke16(Addr a, std::uint32_t v) noexcept {
  const auto w = static_cast<std::uint16_t>(v);
  std::memcpy(ptr(a), &w, sizeof w);
  detail::changed_byte(a);
  detail::changed_byte(a + 1);
}
inline std::int32_t peek32(Addr a) noexcept {
  std::int32_t v;
  std::memcpy(&v, ptr(a), sizeof v);
  return v;
}
inline void poke32(Addr a, std::int32_t v) noexcept {
  std::memcpy(ptr(a), &v, sizeof v);
  detail::changed_byte(a);
  detail::changed_byte(a + 3);
}

// Constant data of an application (texts, pictures, tables). Declare one at
// namespace scope; before progrm runs the library copies every such block into
// the read-only constant region of the window, and addr() gives its address
// there. A Constant must outlive the program (a static object).
class Constant {
 public:
  Constant(const void* data, std::size_t size) noexcept;
  Addr addr() const noexcept { return addr_; }
  std::size_t size() const noexcept { return size_; }

 private:
  friend void load_constants();
  const void* data_;
  std::size_t size_;
  Addr addr_ = 0;
  Constant* next_ = nullptr;
};

// Copies every registered Constant into the window and write-protects it.
// Start-up calls it once; calling it again does nothing.
void load_constants();

// The application's procedure entry: makes the heap pointer the start of a
// new frame (recorded in baseary, for mkarray) and reserves `bytes` for it.
// Returns the frame's address. Give it back with intr21(frame).
Addr frame_enter(std::int32_t bytes);

}  // namespace fbrt
