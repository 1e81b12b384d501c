// The program fbvnc serves, started on a pseudo-terminal of its own with a
// virtual framebuffer and a mouse of its own, in a folder that only this
// user can enter: a KMS-like framebuffer file at the served size and 32
// bits (FBRT_VIRTUAL_KMS, FBRT_VIRTUAL_MODE), so that every mode the program
// sets is emulated, scaled and centred as on a Pi's monitor, and a FIFO
// named by FBRT_MOUSE_DEVICE that the client's pointer feeds.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "mouse_packets.h"

namespace fbvnc {

class Program {
 public:
  Program() = default;
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Starts argv[0] (looked up on PATH) with a terminal of `columns` x `rows`
  // cells at `width` x `height` pixels. False, with why, when it could not
  // be started; `status` is then what a shell would give (127: not found,
  // 126: not runnable).
  bool start(const std::vector<std::string>& argv, std::uint32_t width, std::uint32_t height,
             std::uint32_t columns, std::uint32_t rows, std::string& why, int& status);

  const std::string& framebuffer() const { return framebuffer_; }
  // The terminal's side that fbvnc reads and types into (non-blocking), -1
  // once hung up.
  int terminal() const { return master_; }
  // Readable once the program has ended.
  int ended_fd() const { return pidfd_; }
  pid_t pid() const { return pid_; }

  // Types bytes into the program's terminal; what does not fit its input
  // queue now is dropped, as a console drops keys nobody reads.
  void type(const std::string& bytes) const;
  // Sends what the pointer has moved, as far as the mouse's queue has room.
  void move_mouse(MousePackets& pointer) const;
  // Closes the terminal: the program gets the hangup a terminal that goes
  // away gives.
  void hang_up();
  // The program's status once ended_fd() is readable: its exit code, or 128
  // and the signal that ended it.
  int collect();

 private:
  std::string folder_, framebuffer_, mouse_;
  int master_ = -1;
  int mouse_fd_ = -1;
  int pidfd_ = -1;
  pid_t pid_ = -1;
};

}  // namespace fbvnc
