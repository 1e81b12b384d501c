#include "support/eventually.h"

// Every way a process ends, stops and goes on, and what it leaves behind:
// the console as the user had it, a line about a fault, the file device's
// last bytes, the standard descriptors, a hang-up nobody signalled.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/framebuffer_virtual.h"
#include "support/files.h"
#include "support/pty.h"
#include "support/sequences.h"

namespace {

using namespace std::chrono_literals;
using fbrt::test::PtyProcess;

using fbrt::test::kDoblank;
using fbrt::test::kHideCursor;
using fbrt::test::kShowCursor;

class Life : public ::testing::Test {
 protected:
  std::vector<std::string> env(const std::string& fb = "") const {
    return {"FRAMEBUFFER=" + (fb.empty() ? dir_ / "fb" : fb), "XDG_RUNTIME_DIR=" + dir_.path(),
            "ASAN_OPTIONS=verify_asan_link_order=0"};
  }
  PtyProcess life(std::vector<std::string> words) const {
    words.insert(words.begin(), fbrt::test::app("tapp_life"));
    return PtyProcess(words, env());
  }
  // Through a shell, for what only a shell sets up (pipes, closed
  // descriptors, limits).
  PtyProcess shell(const std::string& line, const std::string& fb = "") const {
    return PtyProcess({"/bin/bash", "-c", line}, env(fb));
  }
  // Under the job-control stand-in for a shell: a program of this harness's
  // own build, which starts the test application through the emulator of a
  // cross build.
  PtyProcess job(const std::string& scenario) const {
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return PtyProcess({"false"});
    const std::string here(self);
    std::vector<std::string> argv{here.substr(0, here.rfind('/')) + "/tjobs"};
    for (const std::string& w : fbrt::test::emulator()) argv.push_back(w);
    argv.push_back(fbrt::test::app("tapp_life"));
    argv.push_back(scenario);
    return PtyProcess(argv, env());
  }
  fbrt::test::TempDir dir_;
};

// Waits, within a bound, until standard error holds `needle` after `from`.
bool error_shows(PtyProcess& p, const std::string& needle, std::size_t from = 0) {
  return fbrt::test::eventually(
      [&] {
        return p.errors().size() > from && p.errors().find(needle, from) != std::string::npos;
      },
      10s, [&] { p.drain(20ms); });
}

// Waits, within a bound, until the process waits for a signal in pause, or
// as the emulators of the cross builds wait there: in sigsuspend (qemu-arm)
// or in a ppoll of no descriptors (qemu-aarch64, whose target has no pause).
bool pausing(pid_t pid) {
  return fbrt::test::eventually([pid] {
    std::istringstream in(fbrt::test::proc_file(pid, "syscall"));
    long n = -1;
    std::string fds, count;
    in >> n >> fds >> count;
#ifdef SYS_pause
    if (n == SYS_pause) return true;
#endif
    return n == SYS_rt_sigsuspend || (n == SYS_ppoll && fds == "0x0" && count == "0x0");
  });
}

// What tells a process from a later one under the same number: its group
// and the time it started, from /proc/PID/stat; "" when none is there.
std::string identity(pid_t pid) {
  const std::string all = fbrt::test::proc_file(pid, "stat");
  const std::size_t name_end = all.rfind(')');
  if (name_end == std::string::npos) return {};
  std::istringstream rest(all.substr(name_end + 1));
  std::string word, group, started;
  // After the command name: state (field 3) ... group (5) ... start time (22).
  for (int field = 3; field <= 22 && rest >> word; ++field) {
    if (field == 5) group = word;
    if (field == 22) started = word;
  }
  return started.empty() ? std::string() : group + " " + started;
}

// The job a test runs under the job-control stand-in is a process group of
// its own, which ending the stand-in does not end: it is killed whatever
// way the test leaves. The job is the stand-in's child, not this process's:
// the stand-in may have collected it already, and then its number, also the
// group's, may belong to another process. So the group is killed only while
// the process under that number is still the job (running, or ended and not
// yet collected).
struct EndsJob {
  explicit EndsJob(pid_t job) : pid(job), seen(identity(job)) {}
  ~EndsJob() {
    if (pid > 0 && !seen.empty() && identity(pid) == seen) kill(-pid, SIGKILL);
  }
  EndsJob(const EndsJob&) = delete;
  EndsJob& operator=(const EndsJob&) = delete;
  const pid_t pid;
  const std::string seen;
};

bool raw(const struct termios& t) { return (t.c_lflag & (ICANON | ECHO | ISIG)) == 0; }

// Waits, within a bound, until the terminal's raw mode is as `want`.
bool becomes_raw(const PtyProcess& p, bool want) {
  return fbrt::test::eventually([&] { return raw(p.settings()) == want; });
}

bool restored(const PtyProcess& p) {
  return fbrt::test::same_settings(p.settings(), p.settings_before());
}

// Signals that end the process (core_test.cpp sends them) as what the
// program does raises them: writing into a pipe whose reader has gone,
// growing a file past its limit, using up the processor time it may have or
// its stack.
TEST_F(Life, SignalsThatTheProgramRaisesPutTheConsoleBack) {
  const std::string app = fbrt::test::app_command("tapp_life");
  const struct {
    std::string line;
    int status;
  } cases[] = {
      {app + " flood | head -c 64 >/dev/null; exit ${PIPESTATUS[0]}", 128 + SIGPIPE},
      {"exec " + app + " filesize '" + dir_ / "big" + "'", -SIGXFSZ},
      {"exec " + app + " cpu", -SIGXCPU},
      {"exec " + app + " recurse", -SIGSEGV},
  };
  for (const auto& c : cases) {
    auto p = shell(c.line);
    p.wait();
    if (c.status < 0) {
      EXPECT_EQ(p.term_signal(), -c.status) << c.line << "\n" << p.errors();
      EXPECT_NE(p.output().find(kShowCursor + kDoblank), std::string::npos) << c.line;
    } else {
      EXPECT_EQ(p.exit_code(), c.status) << c.line << "\n" << p.errors();
    }
    EXPECT_TRUE(restored(p)) << c.line;
  }
}

// Whether the test applications are 64-bit programs: a cross build's run
// under the emulator named in the settings.
bool wide_applications() {
  const auto e = fbrt::test::emulator();
  if (e.empty()) return sizeof(void*) == 8;
  return e[0].size() < 8 || e[0].compare(e[0].size() - 8, 8, "qemu-arm") != 0;
}

TEST_F(Life, AFaultAtAnApplicationAddressSaysWhatLiesThere) {
  const bool wide = wide_applications();
  const struct {
    const char* kind;
    const char* address;  // empty: wherever the region lies
    const char* region;
  } cases[] = {
      {"null", "0x00000100", "null zone"},     {"local", "0x00000000", "null zone"},
      {"constant", "", "read-only constants"}, {"guard", wide ? "0x05000000" : "", "heap guard"},
      {"unmapped", "0x80000000", "unmapped"},
  };
  for (const auto& c : cases) {
    // A 32-bit host has no window: there a stray address is not the
    // application's.
    if (!wide && std::string(c.region) == "unmapped") continue;
    auto p = life({"fault", c.kind});
    p.wait();
    EXPECT_EQ(p.term_signal(), SIGSEGV) << c.kind << "\n" << p.errors();
    const std::string line =
        std::string("fbrt: segmentation fault at application address ") + c.address;
    const std::string tail = std::string(" (") + c.region + ")\n";
    const auto at = p.errors().find(line);
    ASSERT_NE(at, std::string::npos) << c.kind << "\n" << p.errors();
    EXPECT_NE(p.errors().find(tail, at), std::string::npos) << c.kind << "\n" << p.errors();
    EXPECT_TRUE(restored(p)) << c.kind;
  }
}

// A stop hands the shell the terminal as it was; going on in the foreground
// takes raw mode and the hidden cursor again.
TEST_F(Life, AStopGivesTheTerminalBackAndGoingOnTakesItAgain) {
  for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU}) {
    auto p = job("stops");
    ASSERT_TRUE(p.wait_for("R")) << p.errors();
    ASSERT_TRUE(error_shows(p, "pid "));
    const pid_t pid = std::stoi(p.errors().substr(p.errors().find("pid ") + 4));
    const EndsJob ends{pid};
    ASSERT_TRUE(raw(p.settings()));
    kill(pid, sig);
    ASSERT_TRUE(error_shows(p, "stopped " + std::to_string(sig))) << sig << "\n" << p.errors();
    EXPECT_TRUE(restored(p)) << sig;
    const std::size_t shown = p.output().rfind(kShowCursor);
    ASSERT_NE(shown, std::string::npos) << sig;
    EXPECT_GT(shown, p.output().find(kHideCursor)) << sig;
    p.type("fg\n");
    // Raw mode first, then the cursor hidden again.
    EXPECT_TRUE(p.wait_for(kHideCursor, 10s, shown)) << sig;
    EXPECT_TRUE(raw(p.settings())) << sig;
    kill(pid, SIGTERM);
    p.wait();
    EXPECT_EQ(p.exit_code(), 128 + SIGTERM) << sig;
    EXPECT_TRUE(restored(p)) << sig;
  }
}

// Continued in the background, the program leaves the terminal to the shell
// until the shell brings it to the foreground again.
TEST_F(Life, GoingOnInTheBackgroundLeavesTheTerminalToTheShell) {
  auto p = job("stops");
  ASSERT_TRUE(p.wait_for("R")) << p.errors();
  ASSERT_TRUE(error_shows(p, "pid "));
  const pid_t pid = std::stoi(p.errors().substr(p.errors().find("pid ") + 4));
  const EndsJob ends{pid};
  // Stopped inside pause, it says "woke" once it has handled going on.
  ASSERT_TRUE(pausing(pid));
  kill(pid, SIGTSTP);
  ASSERT_TRUE(error_shows(p, "stopped "));
  std::size_t said = p.errors().size();
  p.type("bg\n");
  // It handled the continuation (pause came back) and is running.
  ASSERT_TRUE(error_shows(p, "woke\n", said)) << p.errors();
  EXPECT_TRUE(restored(p));
  p.type("fg\n");
  ASSERT_TRUE(becomes_raw(p, true)) << p.errors();
  kill(pid, SIGKILL);
  p.wait();
}

// A process group that no shell can continue is never stopped by the
// kernel: the program then goes straight on with raw mode taken again.
TEST_F(Life, AStopTheKernelThrowsAwayLeavesTheProgramRunningRaw) {
  auto p = life({"stops"});
  ASSERT_TRUE(p.wait_for("R"));
  const std::size_t before = p.output().size();
  p.signal(SIGTSTP);
  // The terminal and the cursor given back for the stop and taken again.
  ASSERT_TRUE(p.wait_for(kShowCursor + kHideCursor, 10s, before)) << p.output();
  EXPECT_TRUE(becomes_raw(p, true));
  p.signal(SIGTERM);
  p.wait();
  EXPECT_EQ(p.term_signal(), SIGTERM);
  EXPECT_TRUE(restored(p));
}

bool still_a_framebuffer(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  char magic[sizeof fbrt::fbdev::kVirtualMagic] = {};
  in.read(magic, sizeof magic);
  return in && std::memcmp(magic, fbrt::fbdev::kVirtualMagic, sizeof magic) == 0;
}

// With a standard descriptor closed, the library's own files must not take
// its place: what goes to standard input, output or error would land in them.
TEST_F(Life, ClosedStandardDescriptorsLeaveTheFramebufferFileAlone) {
  const std::string app = fbrt::test::app_command("tapp_life");
  const struct {
    std::string line;
    std::string fb;        // FRAMEBUFFER
    std::string drawn_on;  // the file the program draws on
  } cases[] = {
      // Device 3 with nothing attached writes to descriptor 0.
      {"exec " + app + " device3 0<&-", dir_ / "fb", dir_ / "fb"},
      {"exec " + app + " ret 42 1>&-", dir_ / "fb", dir_ / "fb"},
      // Shutdown tells on standard error that the framebuffer named was none.
      {"exec " + app + " ret 42 2>&-", "/dev/null", dir_ / "fbrt-fb0"},
  };
  for (const auto& c : cases) {
    std::remove(c.drawn_on.c_str());
    auto p = shell(c.line, c.fb);
    p.wait();
    EXPECT_TRUE(p.exit_code() == 0 || p.exit_code() == 42) << c.line << "\n" << p.errors();
    EXPECT_TRUE(still_a_framebuffer(c.drawn_on)) << c.line;
  }
}

TEST_F(Life, OutputLeftInTheFileDeviceIsWrittenAtTheEnd) {
  auto p = life({"unclosed", dir_ / "out"});
  p.wait();
  EXPECT_EQ(p.exit_code(), 0);
  EXPECT_EQ(fbrt::test::contents(dir_ / "out"), "hello");
  EXPECT_EQ(p.errors(), "");

  auto full = life({"unclosed", "/dev/full"});
  full.wait();
  EXPECT_EQ(full.exit_code(), 0);
  EXPECT_NE(full.errors().find("fbrt: 5 bytes written to the file device could not be written "
                               "out (No space left on device)\n"),
            std::string::npos)
      << full.errors();
}

// A hang-up whose signal never arrives (ignored, or not sent to this process
// group) still ends the program once it finds the terminal gone.
TEST_F(Life, ATerminalFoundHungUpEndsTheProgramAsAHangUpDoes) {
  for (const char* scenario : {"hupkey", "hupread"}) {
    auto p = life({scenario});
    ASSERT_TRUE(p.wait_for("R")) << scenario;
    const int tty = open(("/proc/" + std::to_string(p.pid()) + "/fd/0").c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(tty, 0);
    const int hung = ioctl(tty, TIOCVHANGUP);
    const int err = errno;
    close(tty);
    if (hung != 0 && err == EPERM) GTEST_SKIP() << "hanging up a terminal needs CAP_SYS_ADMIN";
    ASSERT_EQ(hung, 0) << std::strerror(err);
    p.wait();
    EXPECT_EQ(p.term_signal(), SIGHUP) << scenario << " status " << p.exit_code();
  }
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A start-up that cannot go on says why, once, and ends with the failure
// status: no abort, no core, and the terminal as the user had it.
void expect_failed_start(PtyProcess& p, const std::string& dir, const std::string& line,
                         const std::vector<std::string>& says) {
  EXPECT_EQ(p.term_signal(), 0) << p.errors();
  EXPECT_EQ(p.exit_code(), EXIT_FAILURE) << p.errors();
  EXPECT_EQ(count(p.errors(), line), 1u) << p.errors();
  for (const std::string& s : says) EXPECT_NE(p.errors().find(s), std::string::npos) << p.errors();
  EXPECT_EQ(p.errors().find("terminate called"), std::string::npos) << p.errors();
  EXPECT_TRUE(fbrt::test::same_settings(p.settings(), p.settings_before()));
  struct stat st {};
  EXPECT_NE(stat((dir + "/core").c_str(), &st), 0) << "a core was dumped";
}

// A limit on address space or data below what the application window
// needs, or that leaves the C and C++ libraries no room beside it.
TEST_F(Life, ALimitBelowTheWindowSaysWhatItNeedsAndEndsWithTheFailureStatus) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers need more address space than any such limit allows";
#endif
  if (!fbrt::test::emulator().empty()) GTEST_SKIP() << "the limit would bind the emulator";
  if (!wide_applications()) GTEST_SKIP() << "a 32-bit window fits in such a limit";
  struct Case {
    const char* limit;  // the shell's ulimit option and value, set with setrlimit
    std::vector<std::string> says;
  };
  const Case cases[] = {
      {"-v 2000000",
       {"it needs 8388608 KiB of address space", "`ulimit -v` limits the process to 2000000 KiB"}},
      {"-v 8000000",
       {"it needs 8388608 KiB of address space", "`ulimit -v` limits the process to 8000000 KiB"}},
      // The window itself fits, with the program's own mappings, but
      // nothing more does.
      {"-v 8390000", {"`ulimit -v` limits the process to 8390000 KiB"}},
      {"-d 32768",
       {"KiB of data besides the program's own", "`ulimit -d` limits the process to 32768 KiB"}},
      {"-d 70000",
       {"KiB of data besides the program's own", "`ulimit -d` limits the process to 70000 KiB"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    // Cores on, in a folder of the test's own, where one would be dumped.
    auto p = shell("cd " + dir_.path() + " && ulimit -c unlimited && ulimit " + c.limit +
                   " && exec " + fbrt::test::app_command("tapp_life") + " ret 0");
    p.wait();
    expect_failed_start(p, dir_.path(), "fbrt: cannot reserve application memory", c.says);
  }
}

// Constants that do not fit their region: start-up has set the terminal and
// the display up already, and the end puts them back.
TEST_F(Life, ConstantsBeyondTheirRegionEndTheStartWithTheFailureStatus) {
  PtyProcess p({"/bin/bash", "-c",
                "cd " + dir_.path() + " && ulimit -c unlimited && exec " +
                    fbrt::test::app_command("tapp_big_constants")},
               env());
  p.wait();
  expect_failed_start(p, dir_.path(), "fbrt: application constants exceed their region", {});
}

}  // namespace
