// ALSA playback of one buffer of unsigned 8-bit mono samples, repeated.
#pragma once

#include <cstdint>

namespace fbrt::pcm {

struct Request {
  std::uint32_t rate_hz = 0;
  std::uint32_t latency_us = 0;
  const std::uint8_t* samples = nullptr;
  std::int32_t frames = 0;  // samples per write
  std::int32_t writes = 0;  // no write when 0 or less
};

struct Outcome {
  // False when the device could not be opened or configured: then nothing
  // was played and `result` is that ALSA error code.
  bool played = false;
  // The result of closing the device (0, or a negative ALSA error code).
  int result = 0;
};

// Opens the "default" playback device in blocking mode, configures it,
// hands it the samples and closes it without waiting for the queued sound to
// finish. Writes nothing to the terminal, whatever libasound has to say.
Outcome play(const Request& request);

}  // namespace fbrt::pcm
