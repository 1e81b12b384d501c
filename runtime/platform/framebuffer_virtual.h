// The virtual framebuffer's file: one page of header (geometry, pan offset,
// colour map, blanking) and then the video memory, mapped shared so another
// process (fbshot, a test) sees the screen as it is drawn.
#pragma once

#include <linux/fb.h>
#include <sys/types.h>

#include <cerrno>
#include <cstdint>
#include <optional>

namespace fbrt::fbdev {

inline constexpr char kVirtualMagic[8] = {'f', 'b', 'r', 't', 'v', 'f', 'b', '1'};
inline constexpr std::uint32_t kVirtualHeaderBytes = 4096;
inline constexpr std::uint32_t kVirtualMemoryBytes = 16u << 20;

struct VirtualHeader {
  char magic[8] = {};
  std::uint32_t header_bytes = kVirtualHeaderBytes;
  std::uint32_t memory_bytes = kVirtualMemoryBytes;
  std::uint32_t line_length = 0;
  std::uint32_t blank = FB_BLANK_UNBLANK;
  fb_var_screeninfo var{};
  std::uint16_t red[256] = {};
  std::uint16_t green[256] = {};
  std::uint16_t blue[256] = {};
  std::uint16_t transp[256] = {};
};
static_assert(sizeof(VirtualHeader) <= kVirtualHeaderBytes);
static_assert(sizeof(fb_var_screeninfo) == 160);

// Start-up geometry of a new virtual framebuffer: FBRT_VIRTUAL_MODE as
// WIDTHxHEIGHTxBITS (bits 8, 16 or 32), else 1280x720x16.
struct Geometry {
  std::uint32_t width = 1280;
  std::uint32_t height = 720;
  std::uint32_t bits = 16;
};
bool parse_geometry(const char* text, Geometry& g);

// Reads the header of an open virtual framebuffer file; false (errno set)
// when the descriptor is not one. It checks the magic and the sizes, not the
// geometry: the device's requests refuse a geometry that does not fit its
// memory, and fbshot says how it does not. Async-signal-safe.
bool read_header(int fd, VirtualHeader& h);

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
// open(2) reports; each leaves the file as it is.
inline constexpr int kNoDevice = ENOTTY;     // it holds no virtual framebuffer
inline constexpr int kCutShort = ENODATA;    // it ends before the memory its header gives
inline constexpr int kNotAFile = ENODEV;     // a directory, FIFO, socket: not a regular file
inline constexpr int kNotOwner = EPERM;      // the per-user file belongs to another user
inline constexpr int kLocked = EWOULDBLOCK;  // another process kept its header locked

// How long the first open after configure_virtual waits for another process
// that holds the header's lock while it makes the device. Only that open
// creates the file or makes a new device in an empty one. Later opens (a
// mode switch, the exit, the fatal-signal cleanup) run after the device was
// complete: they only try the lock once, and a file that is gone or was cut
// since is refused, never made anew.
inline constexpr int kLockWaitMs = 2000;

// Gives a file just made for framebuffer memory its size: with its blocks
// reserved on the filesystem (Reserve::blocks), or only its length set
// (Reserve::length, for memory files). Past the file-size limit (ulimit -f)
// the kernel refuses with EFBIG and also sends SIGXFSZ, whose default action
// ends the process; the signal is ignored for the call, and its disposition
// put back exactly, so that the limit is refused like a full filesystem.
// Returns 0 or the error number.
enum class Reserve { blocks, length };
int size_memory_file(int fd, off_t bytes, Reserve how);

}  // namespace fbrt::fbdev

namespace fbrt::fbdev {

// Reads the settings of the virtual framebuffer from the environment:
// FBRT_VIRTUAL_MODE (start-up geometry of a new file), FBRT_VIRTUAL_REFUSE
// (1: every geometry request is refused, for fault tests) and
// FBRT_VIRTUAL_KMS (1: it behaves like the DRM core's fbdev emulation: a
// fixed geometry and depth, one page, nothing at 8 bits, 16 colour-map
// entries). Called when the
// virtual framebuffer is selected, so that the requests themselves read no
// environment and stay async-signal-safe.
void configure_virtual();

// For the fatal-signal path: when the file mapped last is now shorter than
// the mapping (another process cut it, and the access ended in SIGBUS),
// writes one line on standard error naming the file and its new size.
// Async-signal-safe.
void report_cut_virtual();

}  // namespace fbrt::fbdev
