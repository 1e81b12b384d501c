// A FIFO that stands in for the mouse device: FBRT_MOUSE_DEVICE names it, and
// tests write PS/2 packets into it.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>

#include "support/files.h"

namespace fbrt::test {

class MouseFifo {
 public:
  MouseFifo() {
    EXPECT_TRUE(dir_.ok());
    path_ = dir_ / "mice";
    EXPECT_EQ(mkfifo(path_.c_str(), 0600), 0);
    // Read-write, so the FIFO has a writer from the start and never reads as
    // ended.
    fd_ = ::open(path_.c_str(), O_RDWR | O_NONBLOCK);
    EXPECT_GE(fd_, 0);
    setenv("FBRT_MOUSE_DEVICE", path_.c_str(), 1);
  }
  ~MouseFifo() {
    unsetenv("FBRT_MOUSE_DEVICE");
    ::close(fd_);
  }
  MouseFifo(const MouseFifo&) = delete;
  MouseFifo& operator=(const MouseFifo&) = delete;

  void packet(std::uint8_t b0, std::uint8_t dx, std::uint8_t dy) const {
    const std::uint8_t p[3] = {b0, dx, dy};
    ASSERT_EQ(::write(fd_, p, 3), 3);
  }
  // A packet as a mouse sends it: 9-bit movements, sign bits in byte 0.
  void move(int dx, int dy, int buttons = 0) const {
    packet(static_cast<std::uint8_t>(8 | buttons | (dx < 0 ? 0x10 : 0) | (dy < 0 ? 0x20 : 0)),
           static_cast<std::uint8_t>(dx & 255), static_cast<std::uint8_t>(dy & 255));
  }
  void bytes(std::initializer_list<std::uint8_t> b) const {
    const std::string s(b.begin(), b.end());
    ASSERT_EQ(::write(fd_, s.data(), s.size()), static_cast<ssize_t>(s.size()));
  }
  const std::string& path() const { return path_; }

 private:
  TempDir dir_;
  std::string path_;
  int fd_ = -1;
};

}  // namespace fbrt::test
