// Sizes and offsets computed from numbers that come from outside the
// library: a file's header, a device's geometry, an intrinsic's arguments.
// Every step is done in 64 bits and remembers whether it wrapped, so a chain
// of products and sums either holds the true value or says that it has
// none. A limit check on it can never be passed by a value that went round
// past 2^64 (or below zero).
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <type_traits>

namespace fbrt {

// A number of things: any integer type but bool.
template <typename T>
concept Count = std::integral<T> && !std::same_as<T, bool>;

class CheckedSize {
 public:
  constexpr CheckedSize() = default;
  // Implicit, so that the fields of a record mix with it in one expression:
  // CheckedSize{v.yoffset} * line + row. A negative number is no size.
  template <Count T>
  constexpr CheckedSize(T n)  // NOLINT(google-explicit-constructor)
      : value_(static_cast<std::uint64_t>(n)), fits_(!(std::is_signed_v<T> && n < 0)) {}

  friend constexpr CheckedSize operator+(CheckedSize a, CheckedSize b) {
    CheckedSize r;
    r.fits_ = a.fits_ && b.fits_ && !__builtin_add_overflow(a.value_, b.value_, &r.value_);
    return r;
  }
  friend constexpr CheckedSize operator-(CheckedSize a, CheckedSize b) {
    CheckedSize r;
    r.fits_ = a.fits_ && b.fits_ && !__builtin_sub_overflow(a.value_, b.value_, &r.value_);
    return r;
  }
  friend constexpr CheckedSize operator*(CheckedSize a, CheckedSize b) {
    CheckedSize r;
    r.fits_ = a.fits_ && b.fits_ && !__builtin_mul_overflow(a.value_, b.value_, &r.value_);
    return r;
  }

  // Whether every step stayed inside 64 bits (and above zero).
  constexpr bool fits() const { return fits_; }
  // Whether it fits and is at most `limit`: the check before memory of
  // `limit` bytes is touched, mapped or allocated.
  constexpr bool fits_in(std::uint64_t limit) const { return fits_ && value_ <= limit; }
  constexpr std::optional<std::uint64_t> value() const {
    return fits_ ? std::optional<std::uint64_t>(value_) : std::nullopt;
  }

 private:
  std::uint64_t value_ = 0;
  bool fits_ = true;
};

}  // namespace fbrt
