// The size of fbview's window: the largest whole scale that fits the room
// the desktop gives, a scale asked for up to the largest window X can draw
// into, and a picture too large for either scaled down to the room.
#include "window_size.h"

#include <gtest/gtest.h>

namespace {

using fbview::Size;
using fbview::window_for;

struct Case {
  const char* what;
  Size picture, room;
  std::uint32_t asked;
  Size window;
  std::uint32_t scale;
};

TEST(FbviewWindow, SizeForAPictureInTheRoomOfTheDesktop) {
  const Case cases[] = {
      {"twice fits", {640, 480}, {1280, 1024}, 0, {1280, 960}, 2},
      {"the frame leaves room for once only", {640, 480}, {1276, 957}, 0, {640, 480}, 1},
      {"exactly the room", {1280, 1024}, {1280, 1024}, 0, {1280, 1024}, 1},
      {"no more than 16", {64, 48}, {3840, 2160}, 0, {1024, 768}, 16},
      {"a scale asked for, larger than the room", {640, 480}, {1280, 1024}, 3, {1920, 1440}, 3},
      {"one pixel more than the room", {1281, 1024}, {1280, 1024}, 0, {1280, 1023}, 0},
      {"one row of 16 MiB", {4194304, 1}, {1280, 1024}, 0, {1280, 1}, 0},
      {"one column of 16 MiB", {1, 16777216}, {1280, 1024}, 0, {1, 1024}, 0},
      {"scale 1 asked for a row wider than X draws", {4194304, 1}, {1280, 1024}, 1, {1280, 1}, 0},
      {"scale 8 asked, 3 is the largest X draws", {8192, 1024}, {1280, 1024}, 8, {24576, 3072}, 3},
      {"the largest side X draws", {32767, 1}, {1280, 1024}, 1, {32767, 1}, 1},
      {"no picture", {0, 0}, {1280, 1024}, 0, {0, 0}, 1},
  };
  for (const Case& c : cases) {
    const fbview::Window w = window_for(c.picture, c.room, c.asked);
    EXPECT_EQ(w.size, c.window) << c.what << ": " << w.size.width << "x" << w.size.height;
    EXPECT_EQ(w.scale, c.scale) << c.what;
  }
}

}  // namespace
