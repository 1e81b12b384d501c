// Sizes computed from numbers that come from outside: a step that wraps
// leaves the whole chain without a value, whatever follows it.
#include "platform/checked_size.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace {

using fbrt::CheckedSize;

constexpr std::uint64_t kMax = UINT64_MAX;
constexpr std::uint64_t k2to32 = std::uint64_t{1} << 32;

TEST(CheckedSize, AValueOnlyWhenNoStepWrapped) {
  struct Case {
    const char* what;
    CheckedSize size;
    std::optional<std::uint64_t> value;
  };
  const Case cases[] = {
      {"a sum at the top", CheckedSize{kMax - 1} + 1, kMax},
      {"a sum past it", CheckedSize{kMax} + 1, std::nullopt},
      {"the largest product of two 32-bit numbers", CheckedSize{UINT32_MAX} * UINT32_MAX,
       (k2to32 - 1) * (k2to32 - 1)},
      {"(2^32 - 1)(2^32 + 1)", CheckedSize{k2to32 - 1} * (k2to32 + 1), kMax},
      {"2^32 * 2^32", CheckedSize{k2to32} * k2to32, std::nullopt},
      // The header attack: a line of 0xffffffff bytes, 1x2 pixels at offset
      // (1, 0xffffffff), two bytes a pixel: 2^64 + 1 in all.
      {"offset, row and page of the crafted header",
       CheckedSize{0xffffffffu} * 0xffffffffu + CheckedSize{1} * 2 + CheckedSize{2} * 0xffffffffu,
       std::nullopt},
      // Nothing brings a wrapped value back: neither a product with 0 nor a
      // difference.
      {"a wrapped product times 0", CheckedSize{k2to32} * k2to32 * 0, std::nullopt},
      {"a wrapped sum less 1", CheckedSize{kMax} + 1 - 1, std::nullopt},
      {"a difference below zero", CheckedSize{3} - 4, std::nullopt},
      {"a difference to zero", CheckedSize{4} - 4, 0},
      {"a negative intrinsic argument", CheckedSize{std::int32_t{-1}} * 1, std::nullopt},
      {"a negative count times 0", CheckedSize{std::int32_t{-640}} * 0, std::nullopt},
      {"a positive one", CheckedSize{std::int32_t{640}} * 480 * 2, 614400},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.size.value(), c.value) << c.what;
    EXPECT_EQ(c.size.fits(), c.value.has_value()) << c.what;
  }
}

TEST(CheckedSize, FitsInALimitOnlyWithAValueAtMostTheLimit) {
  const std::uint64_t mib16 = 16u << 20;
  EXPECT_TRUE((CheckedSize{4096} * 4096).fits_in(mib16));
  EXPECT_FALSE((CheckedSize{4096} * 4097).fits_in(mib16));
  // 2^64 + 4096 wraps to 4096, which a plain sum would take for a fit.
  EXPECT_FALSE((CheckedSize{kMax} + 4097).fits_in(mib16));
  EXPECT_TRUE(CheckedSize{kMax}.fits_in(kMax));
}

}  // namespace
