// The clear that a mode switch makes on a virtual framebuffer writes only
// the pages that are not zero already: page 0 must still come out zero
// whatever the memory held, down to single bytes at the edges of pages,
// and page 1 must keep what it held.
#include <fbrt/intrinsics.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/dseg.h"
#include "platform/framebuffer_virtual.h"
#include "support/stdout_of.h"
#include "support/virtualfb.h"

namespace {

using fbrt::dseg;

// Writes `bytes` at `offset` of the video memory, as another process would.
void poke_memory(const fbrt::test::VirtualFb& fb, std::size_t offset,
                 const std::vector<std::uint8_t>& bytes) {
  const int fd = open(fb.path().c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(),
                   static_cast<off_t>(fbrt::fbdev::kVirtualHeaderBytes + offset)),
            static_cast<ssize_t>(bytes.size()));
  close(fd);
}

TEST(ModeClear, PageZeroComesOutZeroWhateverTheMemoryHeld) {
  constexpr std::size_t kPage0 = 640 * 480;  // mode 0x101: one byte a pixel
  struct Case {
    const char* what;
    std::vector<std::size_t> set;  // the non-zero bytes before the switch
  };
  const Case cases[] = {
      {"every byte", {}},
      {"one byte at the end of a page", {4095}},
      {"one byte at the start of a page", {8192}},
      {"the last byte of page 0", {kPage0 - 1}},
      {"bytes of two pages far apart", {5, 200000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fbrt::test::VirtualFb fb;
    const std::size_t both_pages = 2 * kPage0;
    if (c.set.empty()) {
      poke_memory(fb, 0, std::vector<std::uint8_t>(both_pages, 0x5A));
    } else {
      poke_memory(fb, 0, std::vector<std::uint8_t>(both_pages, 0));
      for (std::size_t at : c.set) poke_memory(fb, at, {0x5A});
      poke_memory(fb, kPage0, {0x77});  // the first byte of page 1
    }
    fbrt::test::output_of([] { intr45(0x101); });
    const std::vector<std::uint8_t> page0 = fb.memory(0, kPage0);
    const auto left =
        std::find_if(page0.begin(), page0.end(), [](std::uint8_t b) { return b != 0; });
    EXPECT_EQ(left - page0.begin(), static_cast<std::ptrdiff_t>(kPage0))
        << "a byte of page 0 was left";
    EXPECT_EQ(fb.memory(kPage0, 1)[0], c.set.empty() ? 0x5A : 0x77);
  }
}

}  // namespace
