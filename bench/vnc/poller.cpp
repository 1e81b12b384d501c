/*
 * Maps the framebuffer file once and gives libvncserver a private copy to serve from. One loop
 * then handles sockets until the next deadline, copies changed rows out of the mapping and marks
 * them for sending.
 */
#include "poller.h"

#include <fcntl.h>
#include <rfb/rfb.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "platform/framebuffer_virtual.h"

namespace vnc_bench {

namespace {

void quiet(const char*, ...) {}

}  // namespace

void run_poller(const std::string& fb, std::uint16_t port, int per_second) {
  rfbLog = quiet;
  rfbErr = quiet;
  const int fd = open(fb.c_str(), O_RDONLY);
  struct stat st {};
  fstat(fd, &st);
  // Shared, so that pixels another process writes to the file later show up here.
  void* map = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
  fbrt::fbdev::VirtualHeader h;
  std::memcpy(&h, map, sizeof h);
  const int w = static_cast<int>(h.var.xres), height = static_cast<int>(h.var.yres);
  const auto* pixels = static_cast<const std::uint8_t*>(map) + h.header_bytes;
  std::vector<std::uint32_t> copy(static_cast<std::size_t>(w) * height, 0);
  rfbScreenInfoPtr s = rfbGetScreen(nullptr, nullptr, w, height, 8, 3, 4);
  s->frameBuffer = reinterpret_cast<char*>(copy.data());
  s->serverFormat.redShift = 16;
  s->serverFormat.greenShift = 8;
  s->serverFormat.blueShift = 0;
  s->port = port;
  s->ipv6port = 0;
  s->listenInterface = htonl(INADDR_LOOPBACK);
  s->deferUpdateTime = 0;
  s->cursor = nullptr;
  rfbInitServer(s);
  using Clock = std::chrono::steady_clock;
  const auto period = std::chrono::microseconds(1'000'000 / per_second);
  // Stepping from the previous deadline, not from the current time, makes a late pass shorten the
  // next wait instead of shifting the schedule.
  for (auto next = Clock::now() + period;; next += period) {
    // Sockets until the next comparison, then the whole screen compared.
    for (auto now = Clock::now(); now < next; now = Clock::now())
      rfbProcessEvents(s,
                       std::chrono::duration_cast<std::chrono::microseconds>(next - now).count());
    // An empty span, so an unchanged screen marks nothing. Changes in rows 10 and 200 alone give
    // 10 to 201, end exclusive, with the rows between included.
    int top = height, bottom = 0;
    for (int y = 0; y < height; ++y) {
      std::uint32_t* mine = copy.data() + static_cast<std::size_t>(y) * w;
      // Source rows are line_length bytes apart, the copy's exactly w pixels.
      const std::uint8_t* theirs = pixels + static_cast<std::size_t>(y) * h.line_length;
      if (std::memcmp(mine, theirs, static_cast<std::size_t>(w) * 4) == 0) continue;
      std::memcpy(mine, theirs, static_cast<std::size_t>(w) * 4);
      top = std::min(top, y);
      bottom = y + 1;
    }
    if (bottom > top) rfbMarkRectAsModified(s, 0, top, w, bottom);
    rfbProcessEvents(s, 0);
  }
}

}  // namespace vnc_bench
