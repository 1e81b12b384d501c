// Tones as square waves through the default playback device, and sound files
// through a background player.
#include "system/sound.h"

#include <fbrt/intrinsics.h>
#include <fbrt/names.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>

#include "core/wrap.h"
#include "platform/pcm.h"
#include "platform/player.h"
#include "system/timing.h"

namespace fbrt {

namespace {

constexpr std::int32_t buffer_bytes = 2048;

// How a period becomes a wave: the half-period is a power of two in samples
// and the pitch between powers of two comes from lowering the sample rate.
struct Tone {
  std::int32_t half = 0;  // samples per half wave; 0 for silence
  std::int32_t rate_hz = 37237;
  std::int32_t frames = 0;  // samples per buffer, whole wave periods
  std::int32_t count = 0;   // buffers written
  std::int32_t latency_us = 0;
};

int significant_bits(std::int32_t v) {
  int bits = 0;
  for (auto u = static_cast<std::uint32_t>(v); u != 0; u >>= 1) ++bits;
  return bits;
}

Tone tone_for(std::int32_t duration, std::int32_t period) {
  Tone t;
  t.count = wrap_add(duration, 1);
  t.latency_us = wrap_add(wrap_mul(4992, t.count), 43008);
  // A negative period is as silent as the other periods out of range.
  if (period <= 0) return t;
  const int l = significant_bits(period);
  const std::int32_t base = std::int32_t{1} << (l - 1);
  // In 64 bits: above 2^17 the product no longer fits 32, and the rate
  // must stay between about 18619 and 37237 Hz whatever the period.
  t.rate_hz = 37237 - static_cast<std::int32_t>((18619 * std::int64_t{period - base}) >> (l - 1));
  if (l < 7) return t;
  t.half = std::int32_t{1} << (l - 7);
  t.frames = ((t.rate_hz >> 10) * 56) & -(2 * t.half);
  return t;
}

}  // namespace

std::int32_t tone(std::int32_t volume, std::int32_t duration, std::int32_t period) {
  if (volume == 0) return delay_us(wrap_mul(duration, sound::tick_us));
  const Tone t = tone_for(duration, period);
  std::uint8_t buffer[buffer_bytes] = {};
  for (std::int32_t k = 0; k < t.frames; ++k) buffer[k] = (k & t.half) == 0 ? 255 : 0;
  const pcm::Outcome out =
      pcm::play({static_cast<std::uint32_t>(t.rate_hz), static_cast<std::uint32_t>(t.latency_us),
                 buffer, t.frames, t.count});
  if (!out.played && t.count > 0 && t.frames > 0) {
    // The caller is paced by its tones (the bell, a tune): without a device
    // it is still held for as long as the tone would have sounded.
    const std::int64_t tone_us = std::int64_t{t.count} * t.frames * 1000000 / t.rate_hz;
    delay_us(static_cast<std::int32_t>(std::min<std::int64_t>(tone_us, INT32_MAX)));
  }
  return out.result;
}

}  // namespace fbrt

extern "C" {

std::int32_t intr39(std::int32_t volume, std::int32_t duration, std::int32_t period) {
  return fbrt::tone(volume, duration, period);
}

fbrt::Addr intr103(fbrt::Addr name) {
  // No path the kernel accepts is longer; a name without an end within it
  // names no file that could be played. The name is copied into the stack,
  // so that playing a file needs no memory the process may not have.
  char text[PATH_MAX];
  std::size_t n = 0;
  for (fbrt::Addr a = name;; ++a) {
    const std::uint8_t c = fbrt::peek8(a);
    if (c == 0) break;
    if (n == sizeof text - 1) return name;
    text[n++] = static_cast<char>(c & 0x7F);
    if (c & 0x80) break;
  }
  text[n] = 0;
  fbrt::player::start(text);
  return name;
}

}  // extern "C"
