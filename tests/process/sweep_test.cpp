// The bad-argument sweep: every intrinsic called with 0, -1, -2147483648,
// 2147483647 and large sizes in each argument, one process per intrinsic on
// a virtual framebuffer, with the traps cleared. None may crash, hang or
// disturb the library's own state (the application checks that after every
// call and reports the calls it made).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/eventually.h"
#include "support/files.h"
#include "support/pty.h"

namespace {

struct Outcome {
  int status = -1;    // raw wait status
  bool hung = false;  // killed after the time limit
  std::string errors;
};

// Runs tapp_sweep with the words given, standard input at end of file,
// standard output thrown away, in `dir` with a virtual framebuffer there. The
// program leads a process group of its own, which is killed when it ends:
// what it started (a sound player) does not outlive the sweep.
Outcome sweep(const std::string& dir, const std::vector<std::string>& words) {
  int err[2];
  if (pipe(err) != 0) return {};
  std::vector<std::string> argv = fbrt::test::emulator();
  argv.push_back(fbrt::test::app("tapp_sweep"));
  argv.insert(argv.end(), words.begin(), words.end());
  const std::string fb = "FRAMEBUFFER=" + dir + "/fb";
  const pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    const int in = open("/dev/null", O_RDONLY), out = open("/dev/null", O_WRONLY);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err[1], 2);
    close(err[0]);
    if (chdir(dir.c_str()) != 0) _exit(126);
    putenv(const_cast<char*>(fb.c_str()));
    unsetenv("FBRT_MOUSE_DEVICE");
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  // Also here, so that the group exists before it could be killed.
  setpgid(pid, pid);
  close(err[1]);
  fcntl(err[0], F_SETFL, O_NONBLOCK);
  Outcome o;
  const auto ended = [&] {
    char buf[4096];
    ssize_t n;
    while ((n = read(err[0], buf, sizeof buf)) > 0)
      o.errors.append(buf, static_cast<std::size_t>(n));
    // Noticed without collecting it, so that the group's number stays taken
    // until the group is killed.
    siginfo_t info{};
    return waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
  };
  const auto output_or_a_moment = [&] {
    struct pollfd fd = {err[0], POLLIN, 0};
    poll(&fd, 1, 5);
  };
  o.hung = !fbrt::test::eventually(ended, std::chrono::seconds(60), output_or_a_moment);
  o.status = fbrt::test::kill_group_and_collect(pid);
  ssize_t n;
  char buf[4096];
  while ((n = read(err[0], buf, sizeof buf)) > 0) o.errors.append(buf, static_cast<std::size_t>(n));
  close(err[0]);
  return o;
}

class Sweep : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(temp_.ok()); }
  fbrt::test::TempDir temp_;
  const std::string dir_ = temp_.path();
};

// Under qemu-user (the cross builds) a child that the application forks
// hangs or crashes on some hosts and spins there: what forks is not swept.
bool forks(const std::string& name) { return name == "intr103"; }

TEST_F(Sweep, EveryIntrinsicSurvivesExtremeArguments) {
  const Outcome list = sweep(dir_, {"list"});
  ASSERT_TRUE(WIFEXITED(list.status) && WEXITSTATUS(list.status) == 0) << list.errors;
  std::istringstream names(list.errors);
  std::set<std::string> swept;
  std::string name;
  while (names >> name) {
    swept.insert(name);
    if (forks(name) && !fbrt::test::emulator().empty()) continue;
    const Outcome o = sweep(dir_, {name});
    EXPECT_FALSE(o.hung) << name << " hung";
    EXPECT_TRUE(WIFEXITED(o.status)) << name << " ended by signal " << WTERMSIG(o.status) << "\n"
                                     << o.errors;
    EXPECT_EQ(WEXITSTATUS(o.status), 0) << name << ": " << o.errors;
    EXPECT_NE(o.errors.find("sweep " + name + ": "), std::string::npos) << name << ": " << o.errors;
  }
  // Every intrinsic the public header declares is swept (leaving ones apart).
  std::ifstream header(FBRT_SOURCE_DIR "/runtime/include/fbrt/intrinsics.h");
  const std::string text((std::istreambuf_iterator<char>(header)),
                         std::istreambuf_iterator<char>());
  const std::regex declared(R"(\b(intr[0-9]+[ab]?|sdivx|mkarray)\()");
  for (std::sregex_iterator it(text.begin(), text.end(), declared), end; it != end; ++it) {
    const std::string n = (*it)[1];
    if (n == "intr6" || n == "intr16") continue;
    EXPECT_TRUE(swept.count(n)) << n << " is not swept";
  }
}

TEST_F(Sweep, AbortAndRestartWithExtremeValues) {
  const struct {
    const char* value;
    int status;
  } aborts[] = {{"0", 0}, {"-1", 255}, {"-2147483648", 0}, {"2147483647", 255}, {"268435456", 0}};
  for (const auto& a : aborts) {
    const Outcome o = sweep(dir_, {"intr16", a.value});
    ASSERT_TRUE(WIFEXITED(o.status)) << a.value << ": " << o.errors;
    EXPECT_EQ(WEXITSTATUS(o.status), a.status) << a.value;
  }
  const Outcome r = sweep(dir_, {"intr6"});
  EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << r.errors;
  EXPECT_NE(r.errors.find("sweep intr6: 1 calls"), std::string::npos) << r.errors;
}

}  // namespace
