// The presentation workloads: the pages, fbrt's converter writing a whole
// display frame, and the memset of the same display rows it is measured
// against.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "display/convert.h"
#include "display/frame_pass.h"
#include "peers.h"
#include "platform/pixel_format.h"

namespace peers {

namespace {

// A 24-bit pixel is spelled out as three packed bytes with eight-bit fields at bits 16, 8 and 0;
// other depths take fbrt's own drawn_format.
fbrt::PixelFormat device_format(int bits) {
  if (bits == 24) return {3, {16, 8, 0}, {8, 8, 0}, {0, 8, 0}};
  return fbrt::drawn_format(static_cast<std::uint32_t>(bits));
}

std::size_t frame_bytes(const Presentation& p) {
  return std::size_t(p.display_width) * p.display_height * (p.device_bits / 8);
}

// A display frame of the presentation's size, black, and reachable from
// every copy of the contender's functions.
struct Frame {
  // Rows follow each other without padding, so `line` is the exact byte length of a display row:
  // 1920 pixels at 32 bits give 7680.
  explicit Frame(const Presentation& p)
      : line(static_cast<std::uint32_t>(p.display_width * (p.device_bits / 8))),
        bytes(frame_bytes(p), 0) {}
  std::uint32_t line;
  std::vector<std::uint8_t> bytes;
};

// The registers of presentation_register as the colour map holds them.
fbrt::present::Palette presentation_palette() {
  fbrt::present::Palette pal;
  for (int i = 0; i < 256; ++i) {
    const std::uint32_t c = presentation_register(i);
    // No mask is needed here because a register has nothing above bit 23. Multiplying by 257
    // spreads 0..255 over the full 16 bits: 255 * 257 = 65535.
    pal.red[i] = static_cast<std::uint16_t>((c >> 16) * 257);
    pal.green[i] = static_cast<std::uint16_t>((c >> 8 & 255) * 257);
    pal.blue[i] = static_cast<std::uint16_t>((c & 255) * 257);
  }
  return pal;
}

}  // namespace

std::string name_of(const Presentation& p) {
  const Placed at = placed(p);
  char buf[96];
  std::snprintf(buf, sizeof buf, "present %dx%dx%d -> %d bits, x%d", p.width, p.height,
                p.source_bits, p.device_bits, at.factor);
  return buf;
}

// Display sizes stay at the default 1920x1080, so the 640x480 pages are enlarged by 2, the 320x200
// ones by 5, and the 1024x768 ones stay at 1.
std::vector<Presentation> presentations() {
  return {
      {640, 480, 8, 16},   {640, 480, 8, 32},  {320, 200, 8, 16},   {1024, 768, 16, 32},
      {1024, 768, 32, 16}, {640, 480, 32, 16}, {640, 480, 16, 32},  {320, 200, 16, 32},
      {320, 200, 32, 16},  {640, 480, 16, 24}, {1024, 768, 32, 24}, {640, 480, 32, 32},
  };
}

// Pages are made on first use and kept for the life of the process. Contenders hold pointers and
// references into them, which stay valid because a std::map does not move its elements when others
// are added. The key leaves out the display side, so presentations differing only in device_bits
// read the same bytes.
const std::vector<std::uint8_t>& presentation_page(const Presentation& p) {
  static std::map<std::pair<int, int>, std::vector<std::uint8_t>> pages;
  auto& page = pages[{p.width * p.height, p.source_bits}];
  if (page.empty()) {
    page.resize(std::size_t(p.width) * p.height * (p.source_bits / 8));
    // A fixed seed gives the same page in every run. It must not be 0, since the shifts and xors
    // below would then yield 0 for ever.
    std::uint32_t x = 0x9E3779B9u;
    for (auto& b : page) {
      x ^= x << 13, x ^= x >> 17, x ^= x << 5;
      b = static_cast<std::uint8_t>(x >> 11);
    }
  }
  return page;
}

// Expects i in 0..255. Red is i itself, so no two registers are alike; register 100 is red 100,
// green 155, blue 500 & 255 = 244, or 0x649BF4.
std::uint32_t presentation_register(int i) {
  const auto c = static_cast<std::uint32_t>(i);
  return c << 16 | ((255 - c) << 8) | ((c * 5) & 255);
}

Placed placed(const Presentation& p) {
  // Integer division keeps the factor whole: 640x480 on 1920x1080 gives min(3, 2) = 2, a 1280x960
  // picture at (320, 60). A page larger than the display would give factor 0 and an empty picture.
  const int k = std::min(p.display_width / p.width, p.display_height / p.height);
  const int bytes = p.device_bits / 8;
  return {k,
          (p.display_width - p.width * k) / 2,
          (p.display_height - p.height * k) / 2,
          p.width * k,
          p.height * k,
          bytes};
}

Pixels colour_bits(Pixels frame, const Presentation& p) {
  // Only 32-bit pixels have a byte outside the colour fields, the fourth in memory. The frame came
  // in by value, so clearing it leaves the contender's own buffer alone.
  if (p.device_bits == 32)
    for (std::size_t i = 3; i < frame.size(); i += 4) frame[i] = 0;
  return frame;
}

Contender fbrt_presenting(const Presentation& p) {
  struct State {
    explicit State(const Presentation& pr)
        : frame(pr),
          conv(static_cast<std::uint32_t>(pr.width), static_cast<std::uint32_t>(pr.height),
               static_cast<std::uint32_t>(pr.source_bits / 8), device_format(pr.device_bits),
               static_cast<std::uint32_t>(pr.display_width),
               static_cast<std::uint32_t>(pr.display_height)),
          page(presentation_page(pr).data()) {
      conv.set_palette(presentation_palette());
    }
    Frame frame;
    fbrt::present::Converter conv;
    const std::uint8_t* page;
    std::atomic<int> halt{0};
  };
  // The three functions share this one state, which lives as long as any copy of them.
  auto s = std::make_shared<State>(p);
  Contender c{"fbrt", "Converter::write",
              [s] { std::fill(s->frame.bytes.begin(), s->frame.bytes.end(), 0); },
              [s] {
                s->conv.write(s->page, nullptr, nullptr, s->frame.bytes.data(), s->frame.line,
                              s->halt);
              },
              [s, p] { return colour_bits(s->frame.bytes, p); }};
  // Contender defaults to the 640x480 drawing screen, so the display's size has to be set for
  // `pixels` to be read correctly.
  c.width = p.display_width;
  c.height = p.display_height;
  return c;
}

// The presenter's whole frame when every row changed: each row compared with
// what was presented, taken into the copy and converted (FramePass). The
// frames alternate between the page and its every byte inverted, so that
// every row of every frame differs from the one before; a frame after
// `prepare` shows the page.
Contender fbrt_presenter_frame(const Presentation& p) {
  struct State {
    explicit State(const Presentation& pr) : frame(pr), page(presentation_page(pr)) {
      inverted = page;
      // Flipping every bit guarantees that each byte, and so each row, differs from the page: 0x2A
      // becomes 0xD5.
      for (auto& b : inverted) b = static_cast<std::uint8_t>(~b);
      pass.reset(static_cast<std::uint32_t>(pr.width), static_cast<std::uint32_t>(pr.height),
                 static_cast<std::uint32_t>(pr.source_bits / 8), device_format(pr.device_bits),
                 static_cast<std::uint32_t>(pr.display_width),
                 static_cast<std::uint32_t>(pr.display_height), 1);
      pass.set_palette(presentation_palette());
    }
    void run(const std::vector<std::uint8_t>& from) {
      pass.run(from.data(), fbrt::present::FramePass::Look::changed, {}, frame.bytes.data(),
               frame.line, halt);
    }
    Frame frame;
    const std::vector<std::uint8_t>& page;
    std::vector<std::uint8_t> inverted;
    fbrt::present::FramePass pass;
    std::atomic<int> halt{0};
    bool next_inverted = false;
  };
  auto s = std::make_shared<State>(p);
  Contender c{"fbrt", "the presenter's frame",
              [s] {
                std::fill(s->frame.bytes.begin(), s->frame.bytes.end(), 0);
                // Running the inverted page leaves it as the last presented content, so the first
                // timed frame finds every row changed. Clearing the frame alone would not do: the
                // pass compares with its own copy, not with the display.
                s->run(s->inverted);
                s->next_inverted = false;
              },
              [s] {
                s->run(s->next_inverted ? s->inverted : s->page);
                // Draws after `prepare` go page, inverted, page, so the pixels match the other
                // contenders' picture only after an odd number of them.
                s->next_inverted = !s->next_inverted;
              },
              [s, p] { return colour_bits(s->frame.bytes, p); }};
  c.width = p.display_width;
  c.height = p.display_height;
  return c;
}

Contender memset_presenting(const Presentation& p) {
  auto f = std::make_shared<Frame>(p);
  const Placed at = placed(p);
  Contender c{kRowsMemset, "memset", [f] { std::fill(f->bytes.begin(), f->bytes.end(), 0); },
              [f, at] {
                // Starts at the picture's top left corner: for 640x480 at 32 bits, 60 * 7680 + 320
                // * 4 = 462080 bytes in. Each step then moves a full display row while only the
                // picture's 5120 bytes are set, leaving the borders untouched.
                std::uint8_t* row = f->bytes.data() + std::size_t(at.top) * f->line +
                                    std::size_t(at.left) * at.bytes;
                for (int y = 0; y < at.height; ++y, row += f->line)
                  std::memset(row, 0x5A, std::size_t(at.width) * at.bytes);
              },
              [f, p] { return colour_bits(f->bytes, p); }};
  c.width = p.display_width;
  c.height = p.display_height;
  return c;
}

}  // namespace peers
