// The class-32 blend of a colour over the old pixel, and its two ends.
#pragma once

#include <fbrt/points.h>

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace fbrt {

// The class-32 blend. Each byte is built from the colour's byte n and the old
// byte o by two accumulators halved once per opacity bit, from bit 0 up:
// P takes n before halving when the bit is set, Q takes o when it is clear.
// Because floor((floor(x) + m) / 2) = floor((x + m) / 2) for whole m, the
// halvings collapse: P = floor(n * a / 256) and Q = floor(o * (255 - a) / 256),
// and P + Q never exceeds 254, so the limit at 255 never applies. Each byte
// sits in its own 16-bit lane, where a product of two bytes fits, so one
// multiplication blends all of them. The top byte is then forced opaque.
inline std::uint32_t blend(std::uint32_t colour, std::uint32_t old) {
  constexpr std::uint64_t kLow8 = 0x00FF00FF00FF00FFull;
  const auto spread = [](std::uint32_t v) {
    std::uint64_t x = v & 0x00FFFFFFu;
    x = (x | (x << 16)) & 0x0000FFFF0000FFFFull;
    return (x | (x << 8)) & kLow8;
  };
  const std::uint64_t a = colour >> 24;
  const std::uint64_t p = ((spread(colour) * a) >> 8) & kLow8;
  const std::uint64_t q = ((spread(old) * (255 - a)) >> 8) & kLow8;
  std::uint64_t s = p + q;
  s = (s | (s >> 8)) & 0x0000FFFF0000FFFFull;
  return static_cast<std::uint32_t>(s | (s >> 16)) | 0xFF000000u;
}

// The blend at the two ends of the opacity range, where one side drops out:
// floor(v * 255 / 256) is v - 1 for every byte v from 1 to 255 and 0 for 0.
// At opacity 255 that is the colour's bytes whatever was there, at opacity 0
// the old pixel's, so neither needs the multiplications.
inline std::uint32_t one_darker(std::uint32_t v) {
#if defined(__SSE2__)
  // One subtraction that stops at 0 in every byte: a third of the
  // instructions of the word arithmetic below, where a single point at this
  // class costs little more than its instructions.
  const __m128i darker = _mm_subs_epu8(_mm_cvtsi32_si128(static_cast<int>(v)), _mm_set1_epi8(1));
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(darker)) | 0xFF000000u;
#else
  const std::uint32_t x = v & 0x00FFFFFFu;
  const std::uint32_t nonzero = (((x & 0x7F7F7Fu) + 0x7F7F7Fu) | x) & 0x808080u;
  return (x - (nonzero >> 7)) | 0xFF000000u;
#endif
}

// The same for a colour of opacity 255, whose top byte is left at 255: the
// store of single points (fbrt/points.h).
using detail::one_darker_opaque;

}  // namespace fbrt
