// The virtual framebuffer's file: one page of header (geometry, pan offset,
// colour map, blanking) and then the video memory, mapped shared so another
// process (fbshot, a test) sees the screen as it is drawn.
#pragma once

#include <linux/fb.h>
#include <sys/types.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <optional>

namespace fbrt::fbdev {

inline constexpr char kVirtualMagic[8] = {'f', 'b', 'r', 't', 'v', 'f', 'b', '1'};
inline constexpr std::uint32_t kVirtualHeaderBytes = 4096;
// The most video memory a file holds: as much as the largest emulated
// screen the display makes (both pages of 4096x4096 at 32 bits), so that
// every mode the library can emulate can also be drawn into the file
// directly. A new file holds two pages of its start-up geometry, and a mode
// switch to a larger one grows it as far as this. A header that gives more
// was not written by a device.
inline constexpr std::uint32_t kVirtualMemoryLimit = 128u << 20;
// The stand-in vertical blank's rate where the file does not give one (a
// file made before it kept its rate).
inline constexpr std::uint32_t kVirtualRefreshHz = 60;
inline constexpr std::uint32_t kVirtualRefreshMaxHz = 1000;

struct VirtualHeader {
  char magic[8] = {};
  std::uint32_t header_bytes = kVirtualHeaderBytes;
  // Only ever grows: a process that maps the memory maps it again when it
  // finds more here than it mapped.
  std::uint32_t memory_bytes = 0;
  std::uint32_t line_length = 0;
  std::uint32_t blank = FB_BLANK_UNBLANK;
  fb_var_screeninfo var{};
  std::uint16_t red[256] = {};
  std::uint16_t green[256] = {};
  std::uint16_t blue[256] = {};
  std::uint16_t transp[256] = {};
  // The refresh rate of the stand-in vertical blank, in Hz, kept in the
  // file (as a driver keeps it in its timings) so that every process on it
  // waits for the same blanks; 0 in a file made before it was kept.
  std::uint32_t refresh_hz = 0;
};
static_assert(sizeof(fb_var_screeninfo) == 160);

// What the process showing a picture in the file tells the processes that
// watch it (fbview, fbvnc), at a fixed place of the header page that the
// device's requests never write: they write the VirtualHeader in front of
// it. Watchers map the header page shared and sleep on `frames` as a futex
// (FUTEX_WAIT without FUTEX_PRIVATE_FLAG, since the word is shared between
// processes) instead of comparing the pixels at a fixed rate.
inline constexpr std::uint32_t kVirtualLiveOffset = 3072;
struct VirtualLive {
  // Counts what watchers must look at again: every frame written into the
  // file's memory, and every change of `shown`. Bumped after the frame's
  // pixels and the fields below are in place (release order).
  std::atomic<std::uint32_t> frames{0};
  // 1 while a program shows a graphics mode's picture in the file, 0 while
  // the display is the console's (before the first mode switch, after mode
  // 3 and after the program's end).
  std::atomic<std::uint32_t> shown{0};
  // The display rows [top, bottom) that the latest frame changed; a
  // watcher that missed a frame (frames moved on by more than one) looks
  // at everything.
  std::atomic<std::uint32_t> top{0};
  std::atomic<std::uint32_t> bottom{0};
  // The count of the frame whose rows `top` and `bottom` hold: 0 while they
  // are rewritten, set after them and before `frames` moves on to it. The
  // rows are a frame's only while this matches the count read with them
  // (a sequence lock): without it a watcher could take the next frame's
  // rows for the one it counted, and never read the rows of that one.
  std::atomic<std::uint32_t> rows_of{0};
};
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);
static_assert(sizeof(VirtualHeader) <= kVirtualLiveOffset);
static_assert(kVirtualLiveOffset + sizeof(VirtualLive) <= kVirtualHeaderBytes);

// The live fields of a file's header page mapped at `header` (the file's
// first page), for the presenting process and the watchers. Async-signal-
// safe.
inline VirtualLive& live_of(void* header) {
  return *reinterpret_cast<VirtualLive*>(static_cast<char*>(header) + kVirtualLiveOffset);
}
// A frame changed display rows [top, bottom): watchers are woken. Called
// by the one process that presents into the file.
void note_frame(VirtualLive& live, std::uint32_t top, std::uint32_t bottom);

// What a watcher that last looked at count `seen` has to read again: the
// rows [top, bottom) when exactly one frame came since and its rows were
// read whole (`one_frame`), else every row. `frames` is the count to look
// at next time.
struct FrameRows {
  std::uint32_t frames = 0;
  bool one_frame = false;
  std::uint32_t top = 0, bottom = 0;
};
FrameRows rows_since(const VirtualLive& live, std::uint32_t seen);
// The display became a program's picture (true) or the console's (false).
void note_shown(VirtualLive& live, bool shown);

// Start-up geometry of a new virtual framebuffer: FBRT_VIRTUAL_MODE as
// WIDTHxHEIGHTxBITS (bits 8, 16 or 32, two pages inside the memory limit),
// else 1280x720x16.
struct Geometry {
  std::uint32_t width = 1280;
  std::uint32_t height = 720;
  std::uint32_t bits = 16;
};
bool parse_geometry(const char* text, Geometry& g);

// The refresh rate of a new file's stand-in vertical blank: FBRT_VIRTUAL_HZ,
// a whole number of Hz from 1 to kVirtualRefreshMaxHz.
bool parse_refresh(const char* text, std::uint32_t& hz);

// The frame period of the file's stand-in vertical blank: its refresh rate,
// or kVirtualRefreshHz where it gives none it keeps. The blanks are the
// ticks of that period (platform/ticks.h): on its multiples of
// CLOCK_MONOTONIC, so that they never drift and every process on the file
// sees the same ones. FBIO_WAITFORVSYNC waits for the first one after the
// moment it is asked, and goes on waiting for it when a signal interrupts
// the wait. Async-signal-safe.
std::int64_t blank_period_ns(const VirtualHeader& h);

// Reads the header of an open virtual framebuffer file; false (errno set)
// when the descriptor is not one. It checks the magic and the sizes (no
// more memory than kVirtualMemoryLimit), not the geometry: the device's
// requests refuse a geometry that does not fit its memory, and fbshot says
// how it does not. Async-signal-safe.
bool read_header(int fd, VirtualHeader& h);

// The size of a file that holds all the memory its header gives.
inline off_t file_bytes(const VirtualHeader& h) {
  return static_cast<off_t>(h.header_bytes) + static_cast<off_t>(h.memory_bytes);
}

// Where the page shown at the pan offset lies in memory whose rows are
// `line_length` bytes apart: from `begin`, its first pixel, to `end`, the
// byte after its last. Empty when the page holds no pixel, a shown row is
// longer than a line, or a sum does not fit 64 bits. Pixels of 9 to 15 bits
// take two bytes, as drawing stores them. Async-signal-safe.
struct ShownSpan {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
};
std::optional<ShownSpan> shown_span(const fb_var_screeninfo& var, std::uint32_t line_length);

// Why opening or mapping a virtual framebuffer file is refused, beyond what
// open(2) and the rule of shared folders (platform/shared_folder.h) report;
// each leaves the file as it is.
inline constexpr int kNoDevice = ENOTTY;     // it holds no virtual framebuffer
inline constexpr int kCutShort = ENODATA;    // it ends before the memory its header gives
inline constexpr int kNotAFile = ENODEV;     // a directory, FIFO, socket: not a regular file
inline constexpr int kLocked = EWOULDBLOCK;  // another process kept its header locked

// How long the first open after configure_virtual waits for another process
// that holds the header's lock while it makes the device. Only that open
// creates the file or makes a new device in an empty one. Later opens (a
// mode switch, the exit, the fatal-signal cleanup) run after the device was
// complete: they only try the lock once, and a file that is gone or was cut
// since is refused, never made anew.
inline constexpr int kLockWaitMs = 2000;

}  // namespace fbrt::fbdev

namespace fbrt::fbdev {

// Reads the settings of the virtual framebuffer from the environment:
// FBRT_VIRTUAL_MODE (start-up geometry of a new file), FBRT_VIRTUAL_HZ (the
// refresh rate of a new file's stand-in vertical blank), FBRT_VIRTUAL_REFUSE
// (1: every geometry request is refused, for fault tests) and
// FBRT_VIRTUAL_KMS (1: it behaves like the DRM core's fbdev emulation: a
// fixed geometry and depth, one page, nothing at 8 bits, 16 colour-map
// entries). Called when the virtual framebuffer is selected, so that the
// requests themselves read no environment and stay async-signal-safe. A
// setting it cannot use is said once a process, however often it is read.
void configure_virtual();

// The size that the header of the file at `path` gives it, for the message
// about a file shorter than that; 0 when it holds no header.
off_t size_its_header_gives(const char* path);

// For the fatal-signal path: when the file mapped last is now shorter than
// the mapping (another process cut it, and the access ended in SIGBUS),
// writes one line on standard error naming the file and its new size.
// Async-signal-safe.
void report_cut_virtual();

}  // namespace fbrt::fbdev
