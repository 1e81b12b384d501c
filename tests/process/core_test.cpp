// Start-up, shutdown, errors and signals of a whole process on a pty.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "support/pty.h"
#include "support/sequences.h"

namespace {

using fbrt::test::onlcr;
using fbrt::test::PtyProcess;

using fbrt::test::kDoblank;
using fbrt::test::kNoblank;
using fbrt::test::kShowCursor;

PtyProcess run(const std::string& scenario) {
  return PtyProcess({fbrt::test::app("tapp_core"), scenario});
}

TEST(Process, NormalEndWritesNoblankFirstAndRestoresTheTerminal) {
  auto p = run("ret42");
  p.wait();
  EXPECT_EQ(p.exit_code(), 42);
  EXPECT_EQ(p.output().substr(0, kNoblank.size()), kNoblank);
  // No error: doblank, then one CR LF (the pty turns nothing else in).
  EXPECT_EQ(p.output(), onlcr(kNoblank + kDoblank + "\r\n"));
  EXPECT_TRUE(fbrt::test::same_settings(p.settings(), p.settings_before()));
}

struct ErrorCase {
  const char* scenario;
  int status;
  const char* report;  // empty: no report
};

TEST(Process, ErrorReportsAndExitStatus) {
  const ErrorCase cases[] = {
      {"div0", 1, "\a\r\nRUN-TIME ERROR 1: DIV BY 0\r\n"},
      {"div0notrap", 5, "\a\r\nRUN-TIME ERROR 1: DIV BY 0\r\n"},
      {"div0cleared", 6, ""},
      {"err3then1", 8, "\a\r\nRUN-TIME ERROR 1: DIV BY 0\r\n"},
      {"abort7", 7, ""},
  };
  for (const auto& c : cases) {
    auto p = run(c.scenario);
    p.wait();
    EXPECT_EQ(p.exit_code(), c.status) << c.scenario;
    EXPECT_EQ(p.output(), onlcr(kNoblank + kDoblank + c.report + "\r\n")) << c.scenario;
    EXPECT_TRUE(fbrt::test::same_settings(p.settings(), p.settings_before())) << c.scenario;
  }
}

TEST(Process, RestartRunsThePerStartStepsAgainAndKeepsTheGlobalFrame) {
  auto p = run("restart");
  p.wait();
  // Two runs, the second one with the rerun flag at -1.
  EXPECT_EQ(p.exit_code(), 21);
  EXPECT_EQ(p.output(), onlcr(kNoblank + kNoblank + kDoblank + "\r\n"));
}

TEST(Process, HeapIsFreshAtEntry) {
  auto p = run("heap");
  p.wait();
  EXPECT_EQ(p.exit_code(), 0);
}

TEST(Process, RawModeWhileRunning) {
  auto p = run("hang");
  ASSERT_TRUE(p.wait_for("R"));
  const struct termios t = p.settings();
  EXPECT_EQ(t.c_lflag & (ISIG | ICANON | ECHO | IEXTEN), 0u);
  EXPECT_EQ(t.c_iflag & (ICRNL | IXON | ISTRIP | INLCR | IGNCR | BRKINT), 0u);
  EXPECT_EQ(t.c_oflag, static_cast<tcflag_t>(OPOST | ONLCR));
  EXPECT_EQ(t.c_cc[VMIN], 1);
  EXPECT_EQ(t.c_cc[VTIME], 0);
  EXPECT_EQ(t.c_cflag, p.settings_before().c_cflag);
  p.signal(SIGKILL);
  p.wait();
}

// Every signal that ends the process puts the console back first.
TEST(Process, FatalSignalsRestoreTheConsole) {
  std::vector<int> signals = {SIGTERM, SIGHUP,  SIGINT,  SIGQUIT, SIGABRT,   SIGPIPE,
                              SIGXCPU, SIGXFSZ, SIGALRM, SIGUSR1, SIGUSR2,   SIGVTALRM,
                              SIGPROF, SIGSYS,  SIGTRAP, SIGPWR,  SIGSTKFLT, SIGIO};
  // The emulator of a cross build keeps real-time signals of its own and
  // hands on others than those sent.
  if (fbrt::test::emulator().empty()) signals.insert(signals.end(), {SIGRTMIN, SIGRTMAX});
  for (int sig : signals) {
    auto p = run("hang");
    ASSERT_TRUE(p.wait_for("R")) << sig;
    p.signal(sig);
    p.wait();
    EXPECT_EQ(p.term_signal(), sig);
    EXPECT_TRUE(fbrt::test::same_settings(p.settings(), p.settings_before())) << sig;
    EXPECT_NE(p.output().find(kShowCursor + kDoblank), std::string::npos) << sig;
  }
}

TEST(Process, CrashRestoresTheConsole) {
  auto p = run("segv");
  p.wait();
  EXPECT_EQ(p.term_signal(), SIGSEGV);
  EXPECT_TRUE(fbrt::test::same_settings(p.settings(), p.settings_before()));
  EXPECT_NE(p.output().find(kShowCursor + kDoblank), std::string::npos);
}

}  // namespace
