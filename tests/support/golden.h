// Golden pictures: a screen rendered to RGB and compared with a PNG under
// tests/golden/. On a mismatch the picture taken is written to the build
// tree, as tests/golden/NAME-ACTUAL.png there, so that a failing run leaves
// the sources as they were; with FBRT_UPDATE_GOLDEN=1 in the environment the
// golden picture is (re)written instead.
#pragma once

#include <fbrt/memory.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace fbrt::test {

struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgb;  // 3 bytes per pixel, rows top to bottom
};

// Renders width x height pixels from application memory in the format of a
// depth class: classes 0 and 8 through the colour map (16-bit components,
// the level in the high byte), 16 as 5:6:5, 24 and 32 as 8:8:8.
Image render(Addr pixels, std::uint32_t width, std::uint32_t height, std::uint32_t depth,
             const std::uint16_t* red = nullptr, const std::uint16_t* green = nullptr,
             const std::uint16_t* blue = nullptr);

// Where two pictures first differ ("the picture is WxH, not ..." or "pixel
// X,Y is RRGGBB, not RRGGBB"), for a failure message; "" when they agree.
std::string difference(const Image& want, const Image& got);

bool write_png(const std::string& path, const Image& image);
bool read_png(const std::string& path, Image& image);

::testing::AssertionResult matches_golden(const std::string& name, const Image& image);

}  // namespace fbrt::test
