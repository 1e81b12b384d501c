// pixman's side of the presentation workloads: the page as a pixman image
// (palette indices through an indexed image), composited onto the display
// frame with PIXMAN_OP_SRC, enlarged by a scale transform with the nearest
// filter, as a compositor built on pixman presents a smaller picture.
#include <pixman.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "peers.h"

namespace peers {

namespace {

pixman_format_code_t format_of(int bits) {
  switch (bits) {
    case 8:
      return PIXMAN_c8;
    case 16:
      return PIXMAN_r5g6b5;
    case 24:
      return PIXMAN_r8g8b8;
    default:
      // Classes 24 and 32 alike: the display shows no opacity.
      return PIXMAN_x8r8g8b8;
  }
}

struct State {
  explicit State(const Presentation& pr) : p(pr), at(placed(pr)) {
    // pixman reads and writes its images through 32-bit words.
    page.resize((presentation_page(pr).size() + 3) / 4);
    std::memcpy(page.data(), presentation_page(pr).data(), presentation_page(pr).size());
    frame.resize((std::size_t(pr.display_width) * pr.display_height * at.bytes + 3) / 4);
    src = pixman_image_create_bits(format_of(pr.source_bits), pr.width, pr.height, page.data(),
                                   pr.width * (pr.source_bits / 8));
    dst = pixman_image_create_bits(format_of(pr.device_bits), pr.display_width, pr.display_height,
                                   frame.data(), pr.display_width * at.bytes);
    if (pr.source_bits == 8) {
      indexed = std::make_unique<pixman_indexed_t>();
      indexed->color = 1;
      for (int i = 0; i < 256; ++i) indexed->rgba[i] = 0xFF000000u | presentation_register(i);
      pixman_image_set_indexed(src, indexed.get());
    }
    if (at.factor > 1) {
      pixman_transform_t t;
      const pixman_fixed_t step = pixman_double_to_fixed(1.0 / at.factor);
      pixman_transform_init_scale(&t, step, step);
      pixman_image_set_transform(src, &t);
    }
    pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
  }
  ~State() {
    pixman_image_unref(src);
    pixman_image_unref(dst);
  }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  Presentation p;
  Placed at;
  std::vector<std::uint32_t> page, frame;
  std::unique_ptr<pixman_indexed_t> indexed;
  pixman_image_t* src = nullptr;
  pixman_image_t* dst = nullptr;
};

}  // namespace

Contender pixman_presenting(const Presentation& p) {
  auto s = std::make_shared<State>(p);
  Contender c{"pixman", "pixman_image_composite32",
              [s] { std::fill(s->frame.begin(), s->frame.end(), 0u); },
              [s] {
                pixman_image_composite32(PIXMAN_OP_SRC, s->src, nullptr, s->dst, 0, 0, 0, 0,
                                         s->at.left, s->at.top, s->at.width, s->at.height);
              },
              [s] {
                const auto* b = reinterpret_cast<const std::uint8_t*>(s->frame.data());
                Pixels px(b,
                          b + std::size_t(s->p.display_width) * s->p.display_height * s->at.bytes);
                return colour_bits(std::move(px), s->p);
              }};
  c.width = p.display_width;
  c.height = p.display_height;
  return c;
}

}  // namespace peers
