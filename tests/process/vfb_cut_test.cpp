// A virtual framebuffer file cut by another process while a program shows a
// picture on it, drawn there directly or presented from an emulated screen:
// the program ends by SIGBUS with one line naming the file and its new size,
// and its dying steps write nothing into the file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "presenter_probe.h"
#include "support/files.h"
#include "support/pty.h"
#include "support/screen_files.h"

namespace {

using fbrt::test::PtyProcess;
using fbrt::test::size_of;

TEST(VfbCut, TheLineIsWrittenAndTheFileLeftAsItWasCut) {
  struct Case {
    const char* name;
    bool kms;  // every mode emulated: the presenter is what writes the file
    off_t cut_to;
  };
  const Case cases[] = {
      {"drawn directly, cut to 0", false, 0},
      {"presented, cut to 32 KiB", true, 32768},
      {"presented, cut to 0", true, 0},
  };
  for (const Case& c : cases) {
    // Under some emulators a program's presenter thread does not run.
    if (c.kms && !fbrt::test::presenter_runs()) continue;
    const fbrt::test::ScreenFiles screen("vfbcut");
    std::vector<std::string> env = {screen.env()};
    if (c.kms) env.push_back("FBRT_VIRTUAL_KMS=1");
    PtyProcess p({fbrt::test::app("tapp_redraw")}, env);
    ASSERT_TRUE(p.wait_for("R")) << c.name << ": " << p.errors();
    ASSERT_EQ(truncate(screen.fb().c_str(), c.cut_to), 0) << c.name;
    p.wait();
    EXPECT_EQ(p.term_signal(), SIGBUS) << c.name << ": " << p.errors();
    EXPECT_NE(p.errors().find("the virtual framebuffer " + screen.fb() + " was cut to " +
                              std::to_string(c.cut_to) + " bytes"),
              std::string::npos)
        << c.name << ": " << p.errors();
    EXPECT_EQ(size_of(screen.fb()), c.cut_to) << c.name;
  }
}

}  // namespace
