// Every framebuffer place the application can steer (the pen, framebuf, the
// geometry in the run-state record, intr81's source) reaches memory only as
// a 32-bit address inside the window. With extreme values each drawing
// either lands where the 32-bit address says or faults inside the window;
// host memory just beside the window, and where host arithmetic would have
// put the place, is never touched.
#include <fbrt/intrinsics.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <functional>
#include <vector>

#include "core/dseg.h"
#include "core/window.h"
#include "graphics/textdev.h"
#include "support/canary.h"
#include "support/children.h"
#include "support/runstate.h"
#include "support/screen.h"

namespace {

using fbrt::Addr;
using fbrt::dseg;

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

enum class Ended { as_expected, wrong_pixels, fault_inside, fault_outside, touched_outside, other };

const char* name(Ended e) {
  switch (e) {
    case Ended::as_expected:
      return "as expected";
    case Ended::wrong_pixels:
      return "wrong pixels";
    case Ended::fault_inside:
      return "a fault inside the window";
    case Ended::fault_outside:
      return "a fault OUTSIDE the window";
    case Ended::touched_outside:
      return "memory OUTSIDE the window changed";
    default:
      return "another end";
  }
}

std::byte* window_lo() { return fbrt::window_base; }
std::byte* window_hi() { return fbrt::window_base + fbrt::window::kWindowBytes; }

void on_fault(int, siginfo_t* info, void*) {
  const auto* at = static_cast<std::byte*>(info->si_addr);
  _exit(at >= window_lo() && at < window_hi() ? static_cast<int>(Ended::fault_inside)
                                              : static_cast<int>(Ended::fault_outside));
}

// Pages of host memory outside the window that a child watches: beside
// both ends of the window, and where host arithmetic would reach for the
// case (offsets from the screen's host address). A page that something
// else holds, or that lies inside the window, is left out.
struct Sentinels {
  std::deque<fbrt::test::Canary> canaries;
  Sentinels(Addr screen, const std::vector<std::uint64_t>& offsets) {
    canaries.emplace_back(window_lo(), -1);  // the page just below the window
    canaries.emplace_back(window_hi(), 0);
    for (std::uint64_t o : offsets)
      canaries.emplace_back(fbrt::ptr(screen), static_cast<std::int64_t>(o));
  }
  bool intact() const {
    for (const fbrt::test::Canary& c : canaries)
      if (!c.intact()) return false;
    return true;
  }
};

// Runs `draw` in a child on a fresh run state and a 32 x 2 screen (two
// pages) at `depth`, whose address it is given; `check` then says whether
// the pixels are as expected.
struct Case {
  const char* what;
  std::uint32_t depth;
  std::function<void(Addr screen)> draw;
  std::function<bool(Addr screen)> check;
  std::vector<std::uint64_t> beyond;  // where host arithmetic would go, from the screen
  Ended expected = Ended::as_expected;
};

Ended run_confined(const Case& c) {
  const pid_t pid = fork();
  if (pid == 0) {
    fbrt::test::fresh_run_state();
    const Addr screen = fbrt::test::fake_screen(32, 2, c.depth);
    const Sentinels sentinels(screen, c.beyond);
    struct sigaction sa {};
    sa.sa_sigaction = on_fault;
    sa.sa_flags = SA_SIGINFO;
    sigaction(SIGSEGV, &sa, nullptr);
    sigaction(SIGBUS, &sa, nullptr);
    c.draw(screen);
    if (!sentinels.intact()) _exit(static_cast<int>(Ended::touched_outside));
    _exit(static_cast<int>(c.check(screen) ? Ended::as_expected : Ended::wrong_pixels));
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return Ended::other;
  return static_cast<Ended>(WEXITSTATUS(status));
}

std::uint32_t pixel32(Addr screen, std::uint32_t i) { return fbrt::ptr<std::uint32_t>(screen)[i]; }

// Rows of 2^30 pixels of four bytes are 4 GiB apart: each row's 32-bit
// address is the one of row 0, while a host index runs on into the next
// 4 GiB and, from row 2, past the 8 GiB window.
void rows_of_four_gib(std::uint32_t height) {
  dseg.scrwidth = 1u << 30;
  dseg.scrheight = height;
  dseg.scrheight2 = height;
}

// The end of the blocks region: past it the window is unmapped here, so a
// run that does not stop faults at once instead of committing the region.
constexpr Addr kNearBlocksEnd = fbrt::window::kBlocksHi - 64;

TEST(WindowBounds, DrawingWithExtremeGeometryStaysInTheWindow) {
  // Only a 64-bit host has a window to stay in (a 32-bit host's addresses
  // are the machine's own), and each case runs in a child of its own.
  if (!fbrt::window::kReserved) GTEST_SKIP() << "no application window on a 32-bit host";
  if (!fbrt::test::forked_children_run()) GTEST_SKIP() << "child processes do not run here";
  const Case cases[] = {
      {"points in rows 4 GiB apart",
       24,
       [](Addr) {
         rows_of_four_gib(4);
         intr41(5, 2, 0x123456);
         intr41(6, 3, 0x654321);
       },
       [](Addr s) { return pixel32(s, 5) == 0xFF123456u && pixel32(s, 6) == 0xFF654321u; },
       {8 * kGiB + 20, 12 * kGiB + 24}},
      {"a vertical line down rows 4 GiB apart",
       32,
       [](Addr) {
         rows_of_four_gib(3);
         intr43(1, 0);
         intr42(1, 2, static_cast<std::int32_t>(0xFF808080u));
       },
       [](Addr s) { return pixel32(s, 1) == 0xFF7F7F7Fu; },
       {8 * kGiB + 4}},
      {"a glyph over rows 4 GiB apart",
       24,
       [](Addr) {
         rows_of_four_gib(8);
         dseg.attrib = 0xFF00FF;
         dseg.nowdev = 0x106;
         dseg.penx = 0;
         dseg.peny = 0;
         fbrt::chout6(219);  // the full block: every row the foreground
       },
       [](Addr s) { return pixel32(s, 0) == 0xFFFF00FFu && pixel32(s, 7) == 0xFFFF00FFu; },
       {8 * kGiB, 12 * kGiB, 16 * kGiB, 20 * kGiB, 24 * kGiB, 28 * kGiB}},
      {"a picture copied onto rows 4 GiB apart",
       32,
       [](Addr s) {
         const Addr picture = s + 256;
         for (std::uint32_t i = 0; i < 16; ++i)
           fbrt::ptr<std::uint32_t>(picture)[i] = 0x01010101u * (i + 1);
         rows_of_four_gib(3);
         intr81(0, 1, 8, 2, picture, 0);
       },
       // Both rows land on the 32-bit place of row 0; the second is last.
       [](Addr s) { return pixel32(s, 0) == 0x09090909u && pixel32(s, 7) == 0x10101010u; },
       {8 * kGiB}},
      {"a run of 2^31 pixels from the pen",
       32,
       [](Addr) {
         dseg.framebuf = kNearBlocksEnd;
         dseg.scrwidth = 0xFFFFFFFFu;
         dseg.scrheight2 = 1;
         intr43(0x7FFFFFFF, 0);
         intr42(3, 0, -1);
       },
       [](Addr) { return false; },
       {},
       Ended::fault_inside},
      {"a clear of rows of 8 GiB",
       32,
       [](Addr) {
         dseg.framebuf = kNearBlocksEnd;
         dseg.scrwidth = 1u << 31;
         dseg.scrheight = dseg.scrheight2 = 2;
         dseg.bytesPerLine = 0;
         intr40();
       },
       [](Addr) { return false; },
       {},
       Ended::fault_inside},
      {"a screen placed at the top of the address space",
       32,
       [](Addr) {
         dseg.framebuf = 0xFFFFFFF0u;
         intr41(3, 0, -1);
       },
       [](Addr) { return false; },
       {},
       Ended::fault_inside},
  };
  for (const Case& c : cases) {
    const Ended got = run_confined(c);
    EXPECT_EQ(got, c.expected) << c.what << ": " << name(got);
  }
}

// intr81's source rows are found in 32-bit arithmetic: a picture around the
// edge of every region, or whose rows lie 4 GiB apart, is read where its
// 32-bit addresses say, or faults inside the window.
TEST(WindowBounds, PictureSourcesAroundEveryRegionEdge) {
  // Only a 64-bit host has a window to stay in (a 32-bit host's addresses
  // are the machine's own), and each case runs in a child of its own.
  if (!fbrt::window::kReserved) GTEST_SKIP() << "no application window on a 32-bit host";
  if (!fbrt::test::forked_children_run()) GTEST_SKIP() << "child processes do not run here";
  struct Source {
    const char* what;
    Addr picture;
    Ended expected;
  };
  const Addr heap_end = fbrt::window::kHeapLo + fbrt::window::kHeapBytes;
  const Source sources[] = {
      {"below the static region", fbrt::window::kStaticLo - 32, Ended::fault_inside},
      {"the start of the static region", fbrt::window::kStaticLo, Ended::as_expected},
      {"the last row of the constants", fbrt::window::kConstHi - 32, Ended::as_expected},
      {"across the end of the heap", heap_end - 32, Ended::fault_inside},
      {"across the end of the blocks", fbrt::window::kBlocksHi - 32, Ended::fault_inside},
      {"the top of the address space", 0xFFFFFFE0u, Ended::fault_inside},
  };
  for (const Source& s : sources) {
    const Case c{s.what,
                 8,
                 [p = s.picture](Addr) { intr81(0, 0, 32, 2, p, 0); },
                 // Both rows came from the 32-bit addresses of the source.
                 [p = s.picture](Addr screen) {
                   return std::memcmp(fbrt::ptr(screen), fbrt::ptr(p), 64) == 0;
                 },
                 {},
                 s.expected};
    const Ended got = run_confined(c);
    EXPECT_EQ(got, s.expected) << s.what << ": " << name(got);
  }
  // Rows of 2^28 four-byte pixels are 4 GiB apart: eight rows below the
  // first one drawn is the picture's first row again, which host arithmetic
  // puts 8 GiB further on, outside the window.
  const Case far{"rows 4 GiB apart",
                 32,
                 [](Addr s) {
                   const Addr picture = s + 256;
                   for (std::uint32_t i = 0; i < 32; ++i)
                     fbrt::ptr<std::uint32_t>(picture)[i] = 0x01010101u * (i + 1);
                   intr81(0, -8, 1 << 28, 9, picture, 0);
                 },
                 [](Addr s) { return std::memcmp(fbrt::ptr(s), fbrt::ptr(s + 256), 128) == 0; },
                 {256 + 8 * kGiB}};
  const Ended got = run_confined(far);
  EXPECT_EQ(got, Ended::as_expected) << name(got);
}

}  // namespace
