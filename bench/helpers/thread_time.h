// For the benchmarks that watch the presenter of a running program: the
// program started on a KMS-like virtual framebuffer, a thread of it by its
// name, and the processor time the kernel counts for that thread
// (/proc/PID/task/TID/schedstat).
#pragma once

#include <dirent.h>
#include <pty.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace bench {

// Starts `program` on a new pseudo-terminal (its master in `master`) with a
// virtual framebuffer at `fb` that plays a KMS fbdev device of `device`
// (WIDTHxHEIGHTxBITS): every screen mode it sets is emulated and presented.
// Returns the child's process id, or -1.
inline pid_t start_on_kms(const char* program, const std::string& fb, const char* device,
                          int& master, char* const* args = nullptr) {
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid != 0) return pid;
  setenv("FRAMEBUFFER", fb.c_str(), 1);
  setenv("FBRT_VIRTUAL_KMS", "1", 1);
  setenv("FBRT_VIRTUAL_MODE", device, 1);
  std::vector<char*> argv{const_cast<char*>(program)};
  for (char* const* a = args; a && *a; ++a) argv.push_back(*a);
  argv.push_back(nullptr);
  execv(program, argv.data());
  _exit(127);
}

// Reads and drops what the terminal holds (a non-blocking master), or waits
// for the program's end (a blocking one).
inline void drain(int master) {
  char buf[4096];
  while (read(master, buf, sizeof buf) > 0) {
  }
}

// The thread ids of `pid`.
inline std::vector<std::string> tasks_of(pid_t pid) {
  std::vector<std::string> ids;
  DIR* d = opendir(("/proc/" + std::to_string(pid) + "/task").c_str());
  if (!d) return ids;
  while (dirent* e = readdir(d))
    if (e->d_name[0] != '.') ids.emplace_back(e->d_name);
  closedir(d);
  return ids;
}

// The task folder of the thread of `pid` called `name`, or an empty string.
inline std::string thread_named(pid_t pid, const std::string& name) {
  const std::string dir = "/proc/" + std::to_string(pid) + "/task";
  for (const std::string& id : tasks_of(pid)) {
    std::ifstream comm(dir + "/" + id + "/comm");
    std::string c;
    if (std::getline(comm, c) && c == name) return dir + "/" + id;
  }
  return "";
}

// The thread's schedstat: nanoseconds it has run, nanoseconds it waited to
// run, and the times it was put on a processor (its wake-ups, near enough).
struct Sched {
  long long run_ns = -1, wait_ns = -1, slices = -1;
};
inline Sched sched(const std::string& task) {
  std::ifstream s(task + "/schedstat");
  Sched r;
  s >> r.run_ns >> r.wait_ns >> r.slices;
  return r;
}

// The processor time of every thread of `pid` so far, in nanoseconds.
inline long long process_run_ns(pid_t pid) {
  long long sum = 0;
  const std::string dir = "/proc/" + std::to_string(pid) + "/task/";
  for (const std::string& id : tasks_of(pid)) sum += sched(dir + id).run_ns;
  return sum;
}

}  // namespace bench
