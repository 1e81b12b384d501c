// The fast point, read and blend paths against the rules written out the
// slow way: every scrdepth value a caller can leave (not only the five
// classes a mode switch sets), and the class-32 blend for every opacity,
// colour byte and old byte.
#include <fbrt/intrinsics.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "blend_rule.h"
#include "core/dseg.h"
#include "graphics/plot.h"
#include "reference_drawing.h"
#include "support/runstate.h"
#include "support/screen.h"

namespace {

using fbrt::dseg;

using fbrt::test::bit_serial;
using fbrt::test::point_bytes;
using fbrt::test::point_rule;

TEST(BlendExact, EveryOpacityColourByteAndOldByte) {
  // For each opacity the 65536 pairs (n, o) in order, three to a call in the
  // three colour lanes; the top lane must come out opaque whatever it held.
  std::vector<std::uint8_t> want(65536);
  for (std::uint32_t a = 0; a < 256; ++a) {
    for (std::uint32_t k = 0; k < 65536; ++k)
      want[k] = static_cast<std::uint8_t>(bit_serial(a, k >> 8, k & 255));
    for (std::uint32_t k = 0; k < 65536; k += 3) {
      const std::uint32_t k1 = (k + 1) & 0xFFFF, k2 = (k + 2) & 0xFFFF;
      const std::uint32_t colour = a << 24 | (k2 >> 8) << 16 | (k1 >> 8) << 8 | (k >> 8);
      const std::uint32_t old =
          (k * 13 & 255) << 24 | (k2 & 255) << 16 | (k1 & 255) << 8 | (k & 255);
      const std::uint32_t got = fbrt::blend(colour, old);
      const std::uint32_t expected =
          0xFF000000u | std::uint32_t{want[k2]} << 16 | std::uint32_t{want[k1]} << 8 | want[k];
      if (got != expected)
        FAIL() << std::hex << "colour " << colour << " over " << old << " gives " << got << ", not "
               << expected;
    }
  }
}

// The size of a pixel for reads, by the depth tests of the read operation.
std::uint32_t read_bytes(std::uint32_t depth) {
  switch (depth) {
    case 0:
    case 8:
      return 1;
    case 16:
      return 2;
    case 24:
    case 32:
      return 4;
    default:
      return 0;
  }
}

TEST(PointsExact, EveryDepthWritesAndReadsByItsRule) {
  fbrt::test::fresh_run_state();
  const std::uint32_t colours[] = {0,     0x7F,       0x80,       0x8F,      0xFF,
                                   0x1FF, 0x12345678, 0x80C8C8C8, 0xFFFFFFFF};
  const std::uint32_t olds[] = {0, 0x33, 0xA5, 0xFF808080, 0x00646464, 0xFFFFFFFF};
  for (std::uint32_t depth = 0; depth <= 40; ++depth) {
    for (std::uint32_t colour : colours) {
      for (std::uint32_t old_word : olds) {
        // Room for four-byte pixels whatever the depth says.
        const fbrt::Addr px = fbrt::test::fake_screen(4, 2, 32);
        dseg.scrdepth = depth;
        const std::uint32_t size = point_bytes(depth);
        const std::uint32_t old = size == 4 ? old_word : old_word & ((1u << (8 * size)) - 1);
        const fbrt::Addr at = px + (1 * 4 + 2) * size;
        std::memcpy(fbrt::ptr(at), &old, size);
        intr41(2, 1, static_cast<std::int32_t>(colour));
        std::uint32_t got = 0;
        std::memcpy(&got, fbrt::ptr(at), size);
        ASSERT_EQ(got, point_rule(depth, old, colour))
            << "depth " << depth << std::hex << " colour " << colour << " over " << old;
        // The pixel before and after stay as they were.
        for (std::uint32_t i = 0; i < size; ++i) {
          ASSERT_EQ(fbrt::peek8(at - size + i), 0) << depth;
          ASSERT_EQ(fbrt::peek8(at + size + i), 0) << depth;
        }
        // A read takes its own size from the depth, from the same pixel number.
        const std::uint32_t rsize = read_bytes(depth);
        std::uint32_t raw = 0;
        if (rsize) std::memcpy(&raw, fbrt::ptr(px + (1 * 4 + 2) * rsize), rsize);
        ASSERT_EQ(static_cast<std::uint32_t>(intr44(2, 1)), raw) << "depth " << depth;
      }
    }
  }
}

}  // namespace
