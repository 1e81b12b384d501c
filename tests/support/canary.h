// A page of host memory outside the application window, where an unchecked
// index would land, filled with a pattern: a read from it shows the pattern,
// a write to it breaks the pattern.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fbrt::test {

class Canary {
 public:
  static constexpr std::uint8_t kPattern = 0xA5;

  // Maps the page that holds the host address `from + offset` (taken as a
  // host pointer would take it: wrapping at 4 GiB on a 32-bit host), unless
  // that address lies inside the window or the page is in use already.
  Canary(const void* from, std::int64_t offset);
  ~Canary();
  Canary(const Canary&) = delete;
  Canary& operator=(const Canary&) = delete;

  bool placed() const { return page_ != nullptr; }
  // Every byte of the page still holds the pattern (true when not placed).
  bool intact() const;

 private:
  std::uint8_t* page_ = nullptr;
};

}  // namespace fbrt::test
