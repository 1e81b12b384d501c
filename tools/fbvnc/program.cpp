#include "program.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace fbvnc {

namespace {

// The kernel's mouse device keeps this many packets for a reader; older
// movement than that is of no use to a program that reads the mouse later.
constexpr std::size_t kQueuedPackets = 16;

std::string private_folder() {
  const char* base = std::getenv("XDG_RUNTIME_DIR");
  if (!base || !*base) base = std::getenv("TMPDIR");
  if (!base || !*base) base = "/tmp";
  std::string pattern = std::string(base) + "/fbvnc-XXXXXX";
  // mkdtemp makes it 0700: only this user can enter it.
  return mkdtemp(pattern.data()) ? pattern : std::string();
}

[[noreturn]] void run_child(const std::vector<std::string>& argv, int slave, int report) {
  // The program's own session, with the terminal as its controlling one.
  setsid();
  ioctl(slave, TIOCSCTTY, 0);
  for (int fd = 0; fd < 3; ++fd) dup2(slave, fd);
  if (slave > 2) close(slave);
  // Should fbvnc die, the program hears of it as of a terminal hung up.
  prctl(PR_SET_PDEATHSIG, SIGHUP);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  signal(SIGPIPE, SIG_DFL);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  const int err = errno;
  ssize_t n = write(report, &err, sizeof err);
  (void)n;
  _exit(127);
}

}  // namespace

bool Program::start(const std::vector<std::string>& argv, std::uint32_t width, std::uint32_t height,
                    std::uint32_t columns, std::uint32_t rows, std::string& why, int& status) {
  status = 1;
  folder_ = private_folder();
  if (folder_.empty())
    return why = std::string("cannot make a private folder: ") + std::strerror(errno), false;
  framebuffer_ = folder_ + "/fb0";
  mouse_ = folder_ + "/mouse";
  if (mkfifo(mouse_.c_str(), 0600) != 0)
    return why = std::string("cannot make the mouse's FIFO: ") + std::strerror(errno), false;
  // Read and write: the FIFO then always has a writer, so the program's
  // reads find no packet rather than an end, and a write never waits for a
  // reader.
  mouse_fd_ = open(mouse_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns),
               static_cast<unsigned short>(width), static_cast<unsigned short>(height)};
  int slave = -1;
  if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0)
    return why = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno), false;
  fcntl(master_, F_SETFD, FD_CLOEXEC);
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return why = std::strerror(errno), false;
  setenv("FRAMEBUFFER", framebuffer_.c_str(), 1);
  setenv("FBRT_VIRTUAL_KMS", "1", 1);
  const std::string mode = std::to_string(width) + "x" + std::to_string(height) + "x32";
  setenv("FBRT_VIRTUAL_MODE", mode.c_str(), 1);
  setenv("FBRT_MOUSE_DEVICE", mouse_.c_str(), 1);
  setenv("TERM", "linux", 1);
  pid_ = fork();
  if (pid_ == 0) run_child(argv, slave, report[1]);
  close(slave);
  close(report[1]);
  if (pid_ < 0) {
    close(report[0]);
    return why = std::string("cannot start it: ") + std::strerror(errno), false;
  }
  int err = 0;
  const bool failed = read(report[0], &err, sizeof err) == sizeof err;
  close(report[0]);
  pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid_, 0));
  if (failed) {
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    status = err == ENOENT ? 127 : 126;
    return why = std::string("cannot run ") + argv[0] + ": " + std::strerror(err), false;
  }
  if (pidfd_ < 0) return why = std::string("cannot watch it: ") + std::strerror(errno), false;
  return true;
}

void Program::type(const std::string& bytes) const {
  if (master_ < 0 || bytes.empty()) return;
  ssize_t n = write(master_, bytes.data(), bytes.size());
  (void)n;
}

void Program::move_mouse(MousePackets& pointer) const {
  if (mouse_fd_ < 0) return;
  int queued = 0;
  if (ioctl(mouse_fd_, FIONREAD, &queued) != 0) queued = 0;
  const std::size_t held = static_cast<std::size_t>(queued) / 3;
  for (const Packet& p : pointer.take(held < kQueuedPackets ? kQueuedPackets - held : 0)) {
    ssize_t n = write(mouse_fd_, p.data(), p.size());
    (void)n;
  }
}

void Program::hang_up() {
  if (master_ >= 0) close(master_);
  master_ = -1;
}

int Program::collect() {
  int raw = 0;
  if (pid_ < 0 || waitpid(pid_, &raw, 0) != pid_) return 1;
  pid_ = -1;
  return WIFSIGNALED(raw) ? 128 + WTERMSIG(raw) : WEXITSTATUS(raw);
}

Program::~Program() {
  hang_up();
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (pidfd_ >= 0) close(pidfd_);
  if (mouse_fd_ >= 0) close(mouse_fd_);
  if (folder_.empty()) return;
  for (const std::string& f : {framebuffer_ + ".last", framebuffer_, mouse_}) unlink(f.c_str());
  rmdir(folder_.c_str());
}

}  // namespace fbvnc
