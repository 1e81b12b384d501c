// Whether the programs under test can run the presenter thread of an
// emulated screen: under qemu-user (the cross builds' process tests) a
// program that starts a thread crashes or hangs on some hosts. Natively
// they always can; under an emulator one program is tried once.
#pragma once

#include <chrono>
#include <string>

#include "support/files.h"
#include "support/pty.h"

namespace fbrt::test {

inline bool presenter_runs() {
  if (emulator().empty()) return true;
  static const bool runs = [] {
    const TempDir dir;
    // 320x200 on a KMS-like 640x480 device is emulated.
    PtyProcess p({app("tapp_fb"), "rgb16"}, {"FRAMEBUFFER=" + dir / "fb", "FBRT_VIRTUAL_KMS=1",
                                             "FBRT_VIRTUAL_MODE=640x480x16"});
    p.wait(std::chrono::seconds(10));
    return p.exit_code() == 0;
  }();
  return runs;
}

}  // namespace fbrt::test
