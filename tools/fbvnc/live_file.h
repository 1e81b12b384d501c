// A virtual framebuffer file as a process that watches it sees it. The
// presenting process bumps a frame count in the file's header page after
// each frame and wakes it as a futex shared between processes; a thread
// here sleeps on it and makes an eventfd readable, so that the event loop
// wakes for frames and for nothing else. The pixels are read with pread,
// which a file cut meanwhile cannot turn into SIGBUS.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/framebuffer_virtual.h"
#include "platform/shared_folder.h"

namespace fbvnc {

class LiveFile {
 public:
  // Watches `path`, which may not be there yet: the thread waits (inotify
  // on its folder) until it holds a device, maps its header page and sleeps
  // on the frame count. With `every_ms` above 0 it also wakes the loop that
  // often without a frame, for writers that draw into the file without a
  // presenter. The thread ends with the object.
  // The file is opened under the rule of shared folders (`guard`): there no
  // link is followed and no other user's file is read.
  LiveFile(std::string path, int every_ms,
           fbrt::shared_folder::Guard guard = fbrt::shared_folder::Guard::where_shared);
  ~LiveFile();
  LiveFile(const LiveFile&) = delete;
  LiveFile& operator=(const LiveFile&) = delete;

  // Readable after a change; `drain` takes the wake.
  int wake_fd() const { return wake_; }
  void drain() const;

  // The file's live record, or null until the file holds a device.
  const fbrt::fbdev::VirtualLive* live() const { return live_.load(std::memory_order_acquire); }

  // The header as it is now; false (with why) while there is no device.
  bool header(fbrt::fbdev::VirtualHeader& h, std::string& why);
  // Display rows [top, bottom) of the page the header shows, as 0x00RRGGBB
  // pixels, xres to a row; false (with why) when they cannot be read.
  bool rows(const fbrt::fbdev::VirtualHeader& h, std::uint32_t top, std::uint32_t bottom,
            std::vector<std::uint32_t>& out, std::string& why);

 private:
  void watch();
  bool wait_readable(int fd, int ms) const;
  void signal() const;
  // Opens the file again when the name now stands for another one.
  bool reopen(std::string& why);

  std::string path_;
  int every_ms_;
  fbrt::shared_folder::Guard guard_;
  int wake_ = -1;
  int fd_ = -1;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  std::atomic<const fbrt::fbdev::VirtualLive*> live_{nullptr};
  std::vector<std::uint8_t> band_;
  // Readable once the thread is to end; the thread says when it has.
  int stop_ = -1;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> ended_{false};
  std::thread thread_;
};

}  // namespace fbvnc
