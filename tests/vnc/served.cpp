/*
 * Starts fbvnc on a pseudo-terminal for a test and learns its state from the outside: the ports
 * and the framebuffer's path from its standard error, the program it runs from /proc. The
 * constructor completes the command line and waits for the first announcement, so port() can be
 * asked at once, while framebuffer() waits on its first use through says(). The free functions
 * build the still clock's command, take reference pictures with fbshot and compare them with what
 * a client shows, trying again until a bound.
 */
#include "vnc/served.h"

#include <glob.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "support/eventually.h"
#include "support/files.h"

namespace fbrt::test {

namespace {

// fbvnc is a tool of the host's: a cross build's harness, which runs the
// ARM build's programs through an emulator, has no fbvnc to run them.
class HostBuildOnly : public testing::Environment {
 public:
  void SetUp() override {
    if (!emulator().empty()) GTEST_SKIP() << "fbvnc runs the programs of the host's own build";
  }
};
// The initialiser registers the environment before main runs; GoogleTest owns the object and
// deletes it.
const testing::Environment* const host_only = testing::AddGlobalTestEnvironment(new HostBuildOnly);

}  // namespace

namespace {

std::vector<std::string> command(std::vector<std::string> args) {
  // The default goes in at the front, ahead of any "--", so that fbvnc takes it and not the
  // program. Port 0 has the kernel choose a free one.
  if (std::find(args.begin(), args.end(), "--listen") == args.end())
    args.insert(args.begin(), {"--listen", "127.0.0.1:0"});
  args.insert(args.begin(), built("tools/fbvnc/fbvnc"));
  return args;
}

// The port of the ADDR:PORT that follows `marker` in `text`; 0 when there
// is none.
std::uint16_t port_after(const std::string& text, const std::string& marker) {
  const std::size_t at = text.find(marker);
  if (at == std::string::npos) return 0;
  const std::size_t from = at + marker.size();
  const std::string where = text.substr(from, text.find_first_of(" /\n", from) - from);
  const std::size_t colon = where.rfind(':');
  if (colon == std::string::npos) return 0;
  return static_cast<std::uint16_t>(std::stoul(where.substr(colon + 1)));
}

std::string word_after(const std::string& text, const std::string& marker) {
  const std::size_t at = text.find(marker);
  if (at == std::string::npos) return "";
  const std::size_t from = at + marker.size();
  return text.substr(from, text.find_first_of(" \n", from) - from);
}

}  // namespace

Served::Served(std::vector<std::string> args, std::vector<std::string> env)
    : process_(command(std::move(args)), std::move(env)) {
  eventually([&] {
    process_.drain(std::chrono::milliseconds(10));
    // An fbvnc that refuses to start ends the wait early, and its ports stay 0.
    return process_.errors().find("fbvnc: VNC on ") != std::string::npos || !process_.running();
  });
  port_ = port_after(process_.errors(), "fbvnc: VNC on ");
  web_port_ = port_after(process_.errors(), "page on http://");
}

bool Served::says(const std::string& text) {
  // The search covers all of errors(), so a text said before the call is found on the first try.
  return eventually([&] {
    process_.drain(std::chrono::milliseconds(10));
    return process_.errors().find(text) != std::string::npos;
  });
}

const std::string& Served::framebuffer() {
  // An empty path means not yet known: after a wait that failed, the next call waits again.
  if (framebuffer_.empty() && says("fbvnc: the program draws on "))
    framebuffer_ = word_after(process_.errors(), "fbvnc: the program draws on ");
  return framebuffer_;
}

int Served::end() {
  process_.wait();
  return process_.exit_code();
}

pid_t program_of(pid_t fbvnc) {
  // The main thread's id equals the process's pid, so this lists the children which that thread
  // started; the first is taken.
  const std::string children_of = "task/" + std::to_string(fbvnc) + "/children";
  std::istringstream children(proc_file(fbvnc, children_of.c_str()));
  pid_t pid = -1;
  return children >> pid ? pid : -1;
}

bool program_reading(pid_t fbvnc) {
  const pid_t pid = program_of(fbvnc);
  if (pid < 0) return false;
  std::istringstream in(proc_file(pid, "syscall"));
  std::string number, first;
  // The kernel gives the call's number and then its arguments in hexadecimal, so "0x0" is
  // descriptor 0. A process that is not blocked shows the single word "running", and the second
  // extraction fails.
  return in >> number >> first && number == std::to_string(SYS_read) && first == "0x0";
}

}  // namespace fbrt::test

namespace fbrt::test {

std::string on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  const std::string dirs = path ? path : "/usr/bin:/bin";
  for (std::size_t at = 0; at <= dirs.size();) {
    // With no colon left, find() gives npos and the minimum makes it the string's end. For
    // "/usr/bin:/bin" the entries end at 8 and 13, then `at` is 14 and the loop stops.
    const std::size_t end = std::min(dirs.find(':', at), dirs.size());
    const std::string candidate = dirs.substr(at, end - at) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    at = end + 1;
  }
  return "";
}

std::vector<std::string> still_clock() {
  glob_t found{};
  const bool there = glob("/usr/lib/*/faketime/libfaketime.so.1", 0, nullptr, &found) == 0;
  // The path is copied before globfree() releases the memory it lies in.
  const std::string library = there ? found.gl_pathv[0] : "";
  globfree(&found);
  if (library.empty()) return {};
  // AddressSanitizer wants its library first, before any preloaded one.
  const char* asan = std::getenv("ASAN_OPTIONS");
  // Options already set are kept in front: "a=1" becomes "a=1:verify_asan_link_order=0".
  const std::string asan_options = asan && *asan ? std::string(asan) + ":" : "";
  return {"/usr/bin/env",
          "LD_PRELOAD=" + library,
          "FAKETIME=2024-12-31 23:59:57",
          "FAKETIME_DONT_FAKE_MONOTONIC=1",
          "ASAN_OPTIONS=" + asan_options + "verify_asan_link_order=0",
          built("app/clock/tubeclock")};
}

std::string output_of(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  PtyProcess p(argv, env);
  p.wait();
  return p.output();
}

Image fbshot(const std::string& fb) {
  const TempDir dir;
  const std::string png = dir / "shot.png";
  PtyProcess p({built("tools/fbshot/fbshot"), fb, png});
  p.wait();
  Image image;
  // The picture is read while `dir` still exists, since the folder goes when the function returns.
  if (p.exit_code() != 0 || !read_png(png, image)) return Image{};
  return image;
}

::testing::AssertionResult shows_face(const std::string& fb, const std::function<Image()>& shown,
                                      Image& face, Image& got) {
  std::string why = "no face";
  const bool same = eventually(
      [&] {
        face = fbshot(fb);
        // The offset of the centre pixel's red byte, at 640x480 (240 * 640 + 320) * 3 = 461760.
        // The test for an empty picture comes before it is used as an index.
        const std::size_t centre = (std::size_t{face.height} / 2 * face.width + face.width / 2) * 3;
        if (face.rgb.empty() || face.rgb[centre] == 0) return false;
        got = shown();
        // An empty difference means equal pictures; otherwise `why` keeps the last one for the
        // failure message.
        return (why = difference(face, got)).empty();
      },
      // Long enough for a loaded machine running a sanitizer's build: the
      // face stands still, so only a failure waits this long.
      std::chrono::seconds(60));
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << why;
}

void keep_picture(const std::string& name, const Image& image) {
  const char* dir = std::getenv("FBRT_VNC_SHOTS");
  if (dir && *dir && !image.rgb.empty()) write_png(std::string(dir) + "/" + name + ".png", image);
}

}  // namespace fbrt::test
