// The display device, whatever kind it is. Each kind is a backend of its
// own file: output_fbdev.cpp (an fbdev device driven by the kernel),
// output_virtual.cpp (a virtual framebuffer file served in-process like
// one) and output_drm.cpp (a DRM/KMS card), opened through the one table in
// output.cpp. A backend has the jobs its device can do, each a small
// interface of its own:
//
// - Direct: the device's own memory and requests. A mode it grants exactly
//   is drawn straight into that memory.
// - Scanout: frames for the presenter of an emulated screen (a mode the
//   device does not grant): the device's memory at the geometry it runs at
//   (the DRM core's fbdev emulation, a virtual framebuffer playing one), or
//   dumb buffers on a DRM card's CRTC.
// - Watched: a device that other processes watch and keep pictures of.
//
// The rest of the library asks the Output for a job, never for the kind.
#pragma once

#include <fbrt/memory.h>
#include <linux/fb.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/framebuffer.h"
#include "platform/pixel_format.h"

namespace fbrt::display {

// A screen of the device's own memory, mapped into the application window:
// its address (0 when the mapping failed), the bytes behind it and the
// distance from one row to the next.
// `ordinary` memory (a file's, or memory of the library's own) reads as
// cheaply as it is written, unlike a device's video memory, which is often
// mapped uncached.
struct Mapped {
  Addr fb = 0;
  std::size_t bytes = 0;
  std::uint32_t line_bytes = 0;
  bool ordinary = false;
};

// The geometry a device runs at: what the application's start-up screen is.
struct Geometry {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t bits = 0;
  std::uint32_t line_bytes = 0;
};

// The leading eight fields of fb_var_screeninfo, which a page flip hands
// to the device in front of the rest of what it reported last.
struct PanRecord {
  std::uint32_t xres = 0, yres = 0, xres_virtual = 0, yres_virtual = 0;
  std::uint32_t xoffset = 0, yoffset = 0, bits_per_pixel = 0, grayscale = 0;
};

// A mode set on the device directly, and what went wrong on the way: each
// failure has its message, which the mode switch writes.
struct DirectMode {
  Mapped screen;
  bool set_failed = false;  // the geometry request was refused
  bool fix_failed = false;  // the fixed information could not be read
};

// How many bytes drawing needs behind the pixels of a screen of that
// geometry (a depth's widest store decides): for the start-up mapping.
using DrawableBytes = std::uint64_t (*)(std::uint32_t width, std::uint32_t height,
                                        std::uint32_t bits);

// The device's own memory and requests, on the descriptor `fd` that the
// application's record names; each request returns what its ioctl would (0,
// or -1 with errno set).
class Direct {
 public:
  virtual ~Direct() = default;

  // Start-up: the device's own screen at its boot geometry, mapped through
  // `place`; false with the reason in `why` when it cannot be mapped.
  virtual bool map_boot(fbdev::Place place, DrawableBytes drawable, Mapped& screen, char* why,
                        std::size_t why_bytes) = 0;

  // Whether the device grants `pages` pages of width x height at `bits`
  // exactly (size, pages it can pan to, the library's pixel format, rows of
  // exactly width x bytes per pixel), asked so that nothing changes.
  virtual bool grants(std::uint32_t width, std::uint32_t height, std::uint32_t bits,
                      std::uint32_t pages) = 0;

  // Sets that mode for real and checks it again (the line length is known
  // only now). False, with the device at its boot geometry again, when it
  // turns out otherwise.
  virtual bool set_exact(std::uint32_t width, std::uint32_t height, std::uint32_t bits,
                         std::uint32_t pages) = 0;

  // Where the device grants nothing and no emulated screen can be shown on
  // it: the geometry asked for last is set as the device takes it. Then, or
  // after set_exact(), maps two pages of what it runs at through `place`.
  virtual void set_anyway(DirectMode& mode) = 0;
  virtual void map_mode(fbdev::Place place, DirectMode& mode) = 0;

  virtual int pan(int fd, const PanRecord& record) = 0;
  virtual int put_cmap(int fd, const fb_cmap& cmap) = 0;
  // The device's vertical blank: FBIO_WAITFORVSYNC.
  virtual int wait_vsync(int fd) = 0;

  // Async-signal-safe: the device at its boot geometry again, with
  // `only_when_changed` only where something changed it.
  virtual void restore_boot(bool only_when_changed) = 0;
};

// Frames for the presenter of an emulated screen.
class Scanout {
 public:
  virtual ~Scanout() = default;

  // Makes the frames; false, with the reason in `why`, when they cannot be.
  virtual bool open_frames(char* why, std::size_t why_bytes) = 0;
  virtual void close_frames() = 0;

  // The frames' size and pixels.
  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  std::uint32_t line_bytes() const { return line_bytes_; }
  const PixelFormat& format() const { return format_; }

  // How many frames take turns: 1 where what is written shows as it lands,
  // 2 where a written frame is shown by a page flip.
  virtual unsigned frames() const = 0;

  // Waits until the frame to write next is no longer on screen (a page flip
  // still pending).
  virtual void settle() = 0;

  // The memory of the frame to write next: height() rows of line_bytes().
  virtual std::uint8_t* frame() = 0;

  // Shows the frame just written, of which display rows [top, bottom)
  // changed (drivers that copy a shadow buffer are told which).
  virtual void show(std::uint32_t top, std::uint32_t bottom) = 0;

  // Waits for the display's next vertical blank. False when the display
  // has none to wait for (the request failed).
  virtual bool wait_vblank() = 0;

  // Takes the display for the library's frames, and gives it back as it was
  // found. Both are async-signal-safe: the console switch, stop and
  // fatal-signal paths call them.
  virtual bool take() = 0;
  virtual void give_back() = 0;

  // Async-signal-safe, for the fatal-signal path: whatever is still written
  // into the frames from now on lands in memory no display shows.
  virtual void detach() = 0;

 protected:
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::uint32_t line_bytes_ = 0;
  PixelFormat format_;
};

// A device that other processes watch (fbview, fbvnc) and keep pictures
// of: a virtual framebuffer, whose last picture is kept beside its file
// (PATH.last) when the display goes back to the console, for fbshot and
// fbview to show after the program.
class Watched {
 public:
  virtual ~Watched() = default;
  // Keeps the picture the device shows now; false with the reason in `why`.
  virtual bool keep_last_picture(std::string& why) = 0;
  // A graphics mode is shown again: the kept picture is no longer the last.
  virtual void forget_last_picture() = 0;
  // Tells the watchers whether the device shows a program's picture now or
  // the console's. Async-signal-safe.
  virtual void say_picture(bool shown) = 0;
};

// The device as it was opened: what every kind answers, and the jobs it
// has (null where it has not that one).
class Output {
 public:
  virtual ~Output() = default;
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // The descriptor of the library's handle on the device (the screen
  // record's fbfd after start-up and every mode switch).
  virtual int handle() const = 0;
  // The geometry found when the device was opened.
  virtual Geometry boot() const = 0;
  // Blanks the display or lights it again (FBIOBLANK, or the connector's
  // DPMS), whatever descriptor the application names.
  virtual int blank(int fd, int how) = 0;

  Direct* const direct;
  Scanout* const scanout;
  Watched* const watched;

 protected:
  Output(Direct* d, Scanout* s, Watched* w) : direct(d), scanout(s), watched(w) {}
};

// The device at `where`, opened by the backend of its kind. Null, with the
// reason in `why`, when it cannot be used.
std::unique_ptr<Output> open_output(const fbdev::Location& where, char* why, std::size_t why_bytes);

// What a backend's file defines: its device opened. output.cpp lists them.
using OpenBackend = std::unique_ptr<Output> (*)(const fbdev::Location& where, char* why,
                                                std::size_t why_bytes);

}  // namespace fbrt::display
