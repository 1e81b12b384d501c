// A thread of another process by its name, and the processor time the
// kernel counts for it (/proc/PID/task/TID/schedstat): for the benchmarks
// that watch the presenter thread of a running program.
#pragma once

#include <dirent.h>
#include <sys/types.h>

#include <fstream>
#include <string>

namespace bench {

// The task folder of the thread of `pid` called `name`, or an empty string.
inline std::string thread_named(pid_t pid, const std::string& name) {
  const std::string dir = "/proc/" + std::to_string(pid) + "/task";
  DIR* d = opendir(dir.c_str());
  if (!d) return "";
  std::string found;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream comm(dir + "/" + e->d_name + "/comm");
    std::string c;
    if (std::getline(comm, c) && c == name) found = dir + "/" + e->d_name;
  }
  closedir(d);
  return found;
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

}  // namespace bench
