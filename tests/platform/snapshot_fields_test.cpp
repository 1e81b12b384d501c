// The colour fields a framebuffer reports, as the snapshot reader meets
// them: a field that does not fit the pixel is refused, by the one rule the
// converter follows too, instead of becoming a shift by its offset or
// length (undefined, and wrong colours where it does not trap).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/framebuffer_snapshot.h"
#include "platform/framebuffer_virtual.h"
#include "platform/pixel_format.h"
#include "support/files.h"

namespace {

using namespace fbrt::fbdev;

TEST(PixelFields, AFieldFitsWhenItLiesInsideThePixel) {
  const struct {
    fb_bitfield field;
    std::uint32_t bits;
    bool fits;
  } cases[] = {
      {{16, 8, 0}, 32, true},          {{24, 8, 0}, 32, true},
      {{0, 32, 0}, 32, true},          {{11, 5, 0}, 16, true},
      {{40, 0, 0}, 32, true},  // no such component: nothing to shift
      {{40, 8, 0}, 32, false},         {{0, 0xffffffff, 0}, 32, false},
      {{0xfffffff8, 8, 0}, 32, false},  // offset + length wraps to 0
      {{31, 32, 0}, 32, false},        {{25, 8, 0}, 32, false},
      {{11, 6, 0}, 16, false},         {{16, 8, 0}, 16, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fbrt::field_fits(c.field, c.bits), c.fits)
        << c.field.offset << "+" << c.field.length << " in " << c.bits;
}

// A 4x2 virtual framebuffer file at 32 bits whose red field is `red`.
std::string file_with_red(const fbrt::test::TempDir& dir, const fb_bitfield& red) {
  VirtualHeader h;
  std::memcpy(h.magic, kVirtualMagic, sizeof h.magic);
  h.var.xres = h.var.xres_virtual = 4;
  h.var.yres = h.var.yres_virtual = 2;
  fbrt::set_format(h.var, fbrt::kXrgb8888);
  h.var.red = red;
  h.line_length = 16;
  // The 16 MiB every file gave before files were sized from their
  // geometry, in a file of the header and the page: readers take what the
  // file holds.
  h.memory_bytes = 16u << 20;
  std::string bytes(kVirtualHeaderBytes + 32, '\xa5');
  std::memcpy(bytes.data(), &h, sizeof h);
  const std::string path =
      dir / ("fb-" + std::to_string(red.offset) + "-" + std::to_string(red.length));
  fbrt::test::put(path, bytes);
  return path;
}

TEST(SnapshotFields, AFieldThatDoesNotFitThePixelIsRefused) {
  const fbrt::test::TempDir dir;
  const struct {
    fb_bitfield red;
    const char* said;  // nullptr: read
  } cases[] = {
      {{40, 8, 0}, "the red field (offset 40, length 8) does not fit a 32-bit pixel"},
      {{0, 0xffffffff, 0}, "the red field (offset 0, length 4294967295) does not fit"},
      {{0xfffffff8, 8, 0}, "the red field (offset 4294967288, length 8) does not fit"},
      {{31, 32, 0}, "the red field (offset 31, length 32) does not fit a 32-bit pixel"},
      {{16, 8, 0}, nullptr},
      {{24, 8, 0}, nullptr},
  };
  for (const auto& c : cases) {
    Location where;
    std::snprintf(where.path, sizeof where.path, "%s", file_with_red(dir, c.red).c_str());
    Snapshot shot;
    std::string error;
    EXPECT_EQ(take_snapshot(where, shot, error), c.said == nullptr) << error;
    if (c.said) {
      EXPECT_NE(error.find(c.said), std::string::npos) << error;
    } else {
      std::vector<std::uint8_t> rgb;
      to_rgb(shot, rgb);
      ASSERT_EQ(rgb.size(), 4u * 2 * 3);
      EXPECT_EQ(rgb[0], 0xa5) << c.red.offset;
    }
  }
}

// Pixels handed to the converter directly, with fields nobody checked: a
// component whose field does not fit comes out as nothing, the others as
// they are.
TEST(SnapshotFields, PixelsWithAFieldOutsideThemGiveThatComponentNothing) {
  Snapshot shot;
  shot.var.xres = 1;
  shot.var.yres = 1;
  fbrt::set_format(shot.var, fbrt::kXrgb8888);
  shot.pixels = {0x56, 0x34, 0x12, 0xff};  // 0xff123456
  const fb_bitfield outside[] = {{40, 8, 0}, {0, 0xffffffff, 0}, {0xfffffff8, 8, 0}, {31, 32, 0}};
  for (const fb_bitfield& red : outside) {
    shot.var.red = red;
    std::vector<std::uint8_t> rgb;
    to_rgb(shot, rgb);
    ASSERT_EQ(rgb.size(), 3u);
    EXPECT_EQ(rgb[0], 0) << red.offset << "+" << red.length;
    EXPECT_EQ(rgb[1], 0x34);
    EXPECT_EQ(rgb[2], 0x56);
  }
}

}  // namespace
