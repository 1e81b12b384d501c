#include "platform/pcm.h"

#include <alsa/asoundlib.h>

namespace fbrt::pcm {

namespace {

void write_all(snd_pcm_t* device, const Request& request) {
  const std::uint8_t* next = request.samples;
  auto left = static_cast<snd_pcm_sframes_t>(request.frames);
  // A silent tone still makes its writes, of zero samples.
  do {
    const snd_pcm_sframes_t n = snd_pcm_writei(device, next, static_cast<snd_pcm_uframes_t>(left));
    if (n > 0) {
      next += n;  // one byte per frame: unsigned 8-bit mono
      left -= n;
    } else if (n == 0 || snd_pcm_recover(device, static_cast<int>(n), 1) < 0) {
      return;  // nothing more can be written to this device
    }
  } while (left > 0);
}

// libasound reports configuration and device trouble on standard error,
// which is the console the application draws on ("cannot find card" on a
// machine without sound). Nothing is reported for tones, so its messages go
// nowhere.
void swallow(const char*, int, const char*, int, const char*, ...) {}

}  // namespace

Outcome play(const Request& request) {
  snd_lib_error_set_handler(swallow);
  snd_pcm_t* device = nullptr;
  const int opened = snd_pcm_open(&device, "default", SND_PCM_STREAM_PLAYBACK, 0);
  if (opened < 0) return {false, opened};
  const int configured =
      snd_pcm_set_params(device, SND_PCM_FORMAT_U8, SND_PCM_ACCESS_RW_INTERLEAVED, 1,
                         request.rate_hz, 0, request.latency_us);
  if (configured < 0) {
    snd_pcm_close(device);
    return {false, configured};
  }
  // Each buffer goes out whole. A device may take part of a write (its
  // buffer can be a single period) or fall into an underrun; the rest is
  // written again after a recovery rather than lost.
  for (std::int32_t i = 0; i < request.writes; ++i) write_all(device, request);
  return {true, snd_pcm_close(device)};
}

}  // namespace fbrt::pcm
