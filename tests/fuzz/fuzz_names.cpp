// File names for intr29 from arbitrary bytes: the name is read from a text
// that ends just below an inaccessible page, so reading past its end is a
// finding; a name that opens must be the characters the rules keep. The
// target works in an empty directory of its own: a name without "/" opens or
// creates a file there; a name with "/" could reach any file of the machine,
// so it is given with a mode that is refused after the name is read.
//
// Input: the mode byte, then the name's bytes (a 0 is added after them).
#include <fbrt/intrinsics.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/dseg.h"
#include "harness.h"
#include "support/files.h"
#include "support/runstate.h"

namespace {

using fbrt::fuzz::check;

// The name the rules take from the text: leading spaces skipped, then
// characters up to a control character, space, DEL or comma, or up to and
// including one with bit 7 set (without that bit).
std::string expected_name(std::string_view text, bool& too_long) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::string name;
  for (; i < text.size(); ++i) {
    const auto raw = static_cast<unsigned char>(text[i]);
    const unsigned char c = raw & 0x7F;
    if (c < 33 || c > 126 || c == ',') break;
    name.push_back(static_cast<char>(c));
    if (raw & 0x80) break;
  }
  too_long = name.size() > 255;
  return name;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The files the names create land here; removed when the fuzzer exits.
  static const fbrt::test::TempDir dir;
  check(dir.ok(), "temporary folder");
  check(chdir(dir.path().c_str()) == 0, "chdir");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fbrt::fuzz::Reader in(data, size);
  const std::uint8_t m = in.u8();
  const std::string_view text = in.rest();
  if (text.size() > 4096) return 0;
  bool too_long = false;
  const std::string name = expected_name(text, too_long);
  std::int32_t mode = m % 4 == 3 ? static_cast<std::int32_t>(m) - 128 : m % 2;
  if (name.find('/') != std::string::npos) mode = 2;

  fbrt::test::fresh_run_state();
  intr17(0);
  const fbrt::Addr t = fbrt::fuzz::fenced(2, text.size() + 1);
  std::memcpy(fbrt::ptr(t), text.data(), text.size());
  fbrt::poke8(t + static_cast<fbrt::Addr>(text.size()), 0);

  const std::int32_t fd = intr29(t, mode);
  check(fbrt::fuzz::intact(), "write below the name");
  if (too_long || (mode != 0 && mode != 1)) {
    check(fd == -1 && fbrt::dseg.errnum == 3, "refused name without error 3");
    return 0;
  }
  check(std::string(fbrt::statics.fname) == name, "name differs from the rules");
  if (fd >= 0) {
    // The descriptor is the file of that name.
    struct stat by_fd {
    }, by_name{};
    check(fstat(fd, &by_fd) == 0 && stat(name.c_str(), &by_name) == 0 &&
              by_fd.st_ino == by_name.st_ino && by_fd.st_dev == by_name.st_dev,
          "descriptor is not the named file");
    intr32(fd);
    if (mode == 1) unlink(name.c_str());
  } else {
    check(fbrt::dseg.errnum == 3, "failed open without error 3");
  }
  return 0;
}
