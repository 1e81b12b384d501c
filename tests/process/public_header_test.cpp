// The program built from the public headers alone draws, through intr41
// made inline in its own code, what the library's entry draws: on a device
// that grants its modes and on an emulated screen. The package test builds
// the same program against the installed package and names it in
// FBRT_TEST_INSTALLED_POINTS.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "presenter_probe.h"
#include "support/pty.h"
#include "support/screen_files.h"

namespace {

// Under an emulator that runs no threads, the direct path alone.
void draws_what_the_library_draws(const std::string& program) {
  for (const bool emulated : {false, true}) {
    if (emulated && !fbrt::test::presenter_runs()) continue;
    const fbrt::test::ScreenFiles screen("public-points");
    std::vector<std::string> env = {screen.env()};
    if (emulated) env.push_back("FBRT_VIRTUAL_KMS=1");
    fbrt::test::PtyProcess p({program}, env);
    p.wait();
    EXPECT_EQ(p.exit_code(), 104) << (emulated ? "emulated: " : "direct: ") << p.errors();
  }
}

TEST(PublicHeader, InlinePointsDrawWhatTheLibraryDraws) {
  draws_what_the_library_draws(fbrt::test::app("tapp_public_points"));
}

TEST(Installed, InlinePointsOfAProgramBuiltAgainstThePackage) {
  const char* program = std::getenv("FBRT_TEST_INSTALLED_POINTS");
  if (!program || !*program) GTEST_SKIP() << "FBRT_TEST_INSTALLED_POINTS is not set";
  draws_what_the_library_draws(program);
}

}  // namespace
