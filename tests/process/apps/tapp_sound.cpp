// Test application for tones and sound files. The command-line words (read
// back from the string buffer device) name the scenario:
//   tone VOLUME DURATION PERIOD  one intr39 call; result and elapsed
//                                microseconds go to the log
//   bell DEVICE                  BEL written to device 0 or 1; elapsed
//                                microseconds go to the log
//   play packed|zero [N]         intr103 N times (default 1) with the name in
//                                $FBRT_TEST_SOUND as packed or zero-terminated
//                                text, then "R" on the terminal and wait
// The ALSA calls that the library makes are recorded in the log
// ($FBRT_TEST_LOG) on their way to libasound.
#include <alsa/asoundlib.h>
#include <dlfcn.h>
#include <fbrt/intrinsics.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "command_line.h"

namespace {

std::FILE* log_file() {
  static std::FILE* f = [] {
    const char* path = std::getenv("FBRT_TEST_LOG");
    std::FILE* file = std::fopen(path ? path : "/dev/null", "a");
    setvbuf(file, nullptr, _IONBF, 0);
    return file;
  }();
  return f;
}

// libasound calls some of these itself (closing a plugin closes its slave);
// only the library's own calls are recorded.
int depth = 0;

template <class F, class... Args>
auto forward(const char* name, Args... args) {
  ++depth;
  const auto r = reinterpret_cast<F*>(dlsym(RTLD_NEXT, name))(args...);
  --depth;
  return r;
}

template <class... Args>
void record(const char* format, Args... args) {
  if (depth == 0) std::fprintf(log_file(), format, args...);
}

std::int32_t number() {
  return static_cast<std::int32_t>(std::strtol(testapp::word().c_str(), nullptr, 10));
}

}  // namespace

// Recording wrappers: the library's calls bind to these, which log the
// arguments and results and pass everything on to libasound unchanged.
extern "C" {

int snd_pcm_open(snd_pcm_t** pcm, const char* name, snd_pcm_stream_t stream, int mode) {
  const int r = forward<decltype(snd_pcm_open)>("snd_pcm_open", pcm, name, stream, mode);
  record("open %s %d %d -> %d\n", name, stream, mode, r);
  return r;
}

int snd_pcm_set_params(snd_pcm_t* pcm, snd_pcm_format_t format, snd_pcm_access_t access,
                       unsigned channels, unsigned rate, int resample, unsigned latency) {
  const int r = forward<decltype(snd_pcm_set_params)>("snd_pcm_set_params", pcm, format, access,
                                                      channels, rate, resample, latency);
  record("set_params %d %d %u %u %d %u -> %d\n", format, access, channels, rate, resample, latency,
         r);
  return r;
}

// With FBRT_TEST_SHORT_WRITES set, the device behaves like one whose buffer
// is a single period: every write takes at most 1000 frames, and the second
// write finds the device in an underrun.
snd_pcm_sframes_t snd_pcm_writei(snd_pcm_t* pcm, const void* buffer, snd_pcm_uframes_t frames) {
  static int calls = 0;
  const bool short_writes = std::getenv("FBRT_TEST_SHORT_WRITES") != nullptr;
  snd_pcm_sframes_t r;
  if (short_writes && ++calls == 2) {
    r = -EPIPE;
  } else {
    const snd_pcm_uframes_t taken = short_writes && frames > 1000 ? 1000 : frames;
    r = forward<decltype(snd_pcm_writei)>("snd_pcm_writei", pcm, buffer, taken);
  }
  record("writei %lu -> %ld\n", frames, r);
  return r;
}

int snd_pcm_recover(snd_pcm_t* pcm, int err, int silent) {
  const int r = forward<decltype(snd_pcm_recover)>("snd_pcm_recover", pcm, err, silent);
  record("recover %d -> %d\n", err, r);
  return r;
}

int snd_pcm_close(snd_pcm_t* pcm) {
  const int r = forward<decltype(snd_pcm_close)>("snd_pcm_close", pcm);
  record("close -> %d\n", r);
  return r;
}

std::int32_t progrm() {
  fbrt::frame_enter(16);
  const std::string scenario = testapp::word();
  if (scenario == "tone") {
    const std::int32_t volume = number();
    const std::int32_t duration = number();
    const std::int32_t period = number();
    const std::int32_t start = intr82();
    const std::int32_t result = intr39(volume, duration, period);
    const std::int32_t elapsed = intr82() - start;
    std::fprintf(log_file(), "result %d\nelapsed %d\n", result, elapsed);
    return 0;
  }
  if (scenario == "bell") {
    const std::int32_t device = number();
    const std::int32_t start = intr82();
    intr8(device, 7);
    std::fprintf(log_file(), "elapsed %d\n", intr82() - start);
    return 0;
  }
  if (scenario == "play") {
    const bool packed = testapp::word() == "packed";
    const std::int32_t n = number();
    const char* name = std::getenv("FBRT_TEST_SOUND");
    const std::size_t len = std::strlen(name);
    // In application memory, with a byte after the end that must not be read
    // as part of the name.
    const fbrt::Addr text = intr3(static_cast<std::int32_t>(len / 4 + 2));
    std::memcpy(fbrt::ptr(text), name, len);
    if (packed) {
      fbrt::poke8(text + static_cast<fbrt::Addr>(len - 1),
                  fbrt::peek8(text + static_cast<fbrt::Addr>(len - 1)) | 0x80);
      fbrt::poke8(text + static_cast<fbrt::Addr>(len), 'X');
    }
    for (std::int32_t i = 0; i < (n > 0 ? n : 1); ++i)
      if (intr103(text) != text) return 1;
    intr8(0, 'R');
    for (;;) pause();
  }
  return 2;
}

}  // extern "C"
