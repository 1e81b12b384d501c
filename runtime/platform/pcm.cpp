#include "platform/pcm.h"

#include <alsa/asoundlib.h>

namespace fbrt::pcm {

namespace {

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
  // Each write blocks until the device has taken the samples; what it
  // reports (an underrun, say) changes nothing for the caller.
  for (std::int32_t i = 0; i < request.writes; ++i)
    snd_pcm_writei(device, request.samples, static_cast<snd_pcm_uframes_t>(request.frames));
  return {true, snd_pcm_close(device)};
}

}  // namespace fbrt::pcm
