#include "support/eventually.h"

// Tones and sound files in whole processes. ALSA reads its configuration once
// per process, so every case runs the test application afresh with its own
// configuration: the file plugin over a null device stands in for a sound
// card, and the bytes that reach the file are the samples played.
#include <dirent.h>
#include <fbrt/names.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.h"
#include "support/pty.h"

namespace {

namespace fs = std::filesystem;
using fbrt::test::PtyProcess;

using fbrt::test::contents;
using fbrt::test::put;
using fbrt::test::TempDir;

std::uint32_t le32(const std::string& s, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(s.at(at + i));
  return v;
}

// The whole configuration (ALSA_CONFIG_PATH replaces the system's): the
// default device writes what it is given into a file.
std::string file_device(const std::string& file, const char* format) {
  return "pcm.!default { type file slave.pcm { type null } file \"" + file + "\" format \"" +
         format + "\" }\n";
}

// A default device whose card does not exist: libasound complains while it
// looks for it, and the open fails.
const std::string kNoCard = "pcm.!default { type hw card { @func card_inum card 31 } }\n";

// A device that opens but refuses unsigned 8-bit samples.
const std::string kNoU8 =
    "pcm.!default { type lfloat slave { pcm { type null } format S16_LE } }\n";

struct ToneRun {
  std::string log;  // the ALSA calls, then the result
  std::int64_t elapsed_us = -1;
  std::string terminal;
  std::string errors;
  int status = -1;
};

// Runs tapp_sound with `words` and the ALSA configuration `config`.
ToneRun run(const TempDir& dir, const std::string& config, std::vector<std::string> words,
            std::vector<std::string> env = {}) {
  put(dir / "asound.conf", config);
  fs::remove(dir / "log");
  words.insert(words.begin(), fbrt::test::app("tapp_sound"));
  env.insert(env.end(), {"ALSA_CONFIG_PATH=" + (dir / "asound.conf"),
                         "FBRT_TEST_LOG=" + (dir / "log"), "FRAMEBUFFER=" + (dir / "fb")});
  PtyProcess p(words, env);
  p.wait();
  ToneRun r;
  r.status = p.exit_code();
  r.terminal = p.output();
  r.errors = p.errors();
  std::istringstream lines(contents(dir / "log"));
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("elapsed ", 0) == 0)
      r.elapsed_us = std::stoll(line.substr(8));
    else
      r.log += line + "\n";
  }
  return r;
}

ToneRun tone(const TempDir& dir, const std::string& config, int volume, int duration, int period) {
  return run(dir, config,
             {"tone", std::to_string(volume), std::to_string(duration), std::to_string(period)});
}

struct ToneCase {
  const char* what;
  int duration, period;
  unsigned rate_hz;
  int half, frames, writes;
  unsigned latency_us;
};

std::string expected_calls(const ToneCase& c) {
  std::string s = "open default 0 0 -> 0\n";
  // U8 is format 1, RW interleaved access 3; one channel, no resampling.
  s += "set_params 1 3 1 " + std::to_string(c.rate_hz) + " 0 " + std::to_string(c.latency_us) +
       " -> 0\n";
  for (int i = 0; i < c.writes; ++i)
    s += "writei " + std::to_string(c.frames) + " -> " + std::to_string(c.frames) + "\n";
  return s + "close -> 0\nresult 0\n";
}

// The square wave starts with its high half.
std::string expected_samples(const ToneCase& c) {
  std::string buffer;
  for (int k = 0; k < c.frames; ++k) buffer += static_cast<char>((k / c.half) % 2 == 0 ? 255 : 0);
  std::string all;
  for (int i = 0; i < c.writes; ++i) all += buffer;
  return all;
}

TEST(SoundProcess, TonesReachTheDeviceAsSquareWaves) {
  const ToneCase cases[] = {
      {"console bell", fbrt::sound::bell_duration, fbrt::sound::bell_period, 37237, 16, 2016, 3,
       57984},
      {"highest", 2, 64, 37237, 1, 2016, 3, 57984},
      {"between powers of two", 2, 100, 26764, 1, 1456, 3, 57984},
      {"1193", 2, 1193, 34165, 16, 1824, 3, 57984},
      {"2048", 2, 2048, 37237, 32, 1984, 3, 57984},
      {"one period per buffer", 2, 40000, 33128, 512, 1024, 3, 57984},
      {"one second", 18, 1024, 37237, 16, 2016, 19, 137856},
      {"duration 0: one buffer", 0, 1024, 37237, 16, 2016, 1, 48000},
      // Silent: the device is configured, every write is of no samples.
      {"period 63", 2, 63, 19200, 1, 0, 3, 57984},
      {"period 64063", 2, 64063, 19455, 1, 0, 3, 57984},
      {"period 65536", 2, 65536, 37237, 1, 0, 3, 57984},
      {"period 0", 2, 0, 37237, 1, 0, 3, 57984},
      {"negative period", 2, -1024, 37237, 1, 0, 3, 57984},
      {"duration -1: no write", -1, 1024, 37237, 16, 2016, 0, 43008},
      {"duration -5", -5, 1024, 37237, 16, 2016, 0, 23040},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ToneRun r = tone(dir, file_device(dir / "out.wav", "wav"), 1, c.duration, c.period);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.log, expected_calls(c));
    EXPECT_EQ(r.errors, "");
    const std::string wav = contents(dir / "out.wav");
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(le32(wav, 22) & 0xFFFF, 1u);  // channels
    EXPECT_EQ(le32(wav, 24), c.rate_hz);    // sample rate
    EXPECT_EQ(le32(wav, 34) & 0xFFFF, 8u);  // bits per sample
    EXPECT_EQ(wav.substr(36, 4), "data");
    EXPECT_EQ(le32(wav, 40), static_cast<std::uint32_t>(c.frames * c.writes));
    EXPECT_TRUE(wav.substr(44) == expected_samples(c)) << wav.size() - 44 << " samples";
  }
}

// The bell's samples: 6048 of them, 16 high and 16 low, 189 whole periods
// of a 1163.66 Hz wave.
testing::AssertionResult is_bell_wave(const std::string& samples) {
  if (samples.size() != 6048)
    return testing::AssertionFailure() << samples.size() << " samples, not 6048";
  for (std::size_t k = 0; k < samples.size(); ++k) {
    if (static_cast<unsigned char>(samples[k]) != ((k % 32) < 16 ? 255 : 0))
      return testing::AssertionFailure()
             << "sample " << k << " is " << int(static_cast<unsigned char>(samples[k]));
  }
  return testing::AssertionSuccess();
}

TEST(SoundProcess, ConsoleBellIsTheBellTone) {
  TempDir dir;
  for (const char* device : {"0", "1"}) {
    SCOPED_TRACE(device);
    const ToneRun r = run(dir, file_device(dir / "out.raw", "raw"), {"bell", device});
    EXPECT_EQ(r.log,
              "open default 0 0 -> 0\nset_params 1 3 1 37237 0 57984 -> 0\n"
              "writei 2016 -> 2016\nwritei 2016 -> 2016\nwritei 2016 -> 2016\nclose -> 0\n");
    EXPECT_TRUE(is_bell_wave(contents(dir / "out.raw")));
  }
  // Without a sound card the bell is a pause, and nothing appears on the
  // terminal that the clock's menu is on.
  const std::string clean = run(dir, file_device(dir / "out.raw", "raw"), {"bell", "0"}).terminal;
  const ToneRun r = run(dir, kNoCard, {"bell", "0"});
  EXPECT_EQ(r.terminal, clean);
  EXPECT_EQ(r.errors, "");
  EXPECT_GE(r.elapsed_us, 162000);
  EXPECT_LT(r.elapsed_us, 20'000'000);
}

// A device that takes only part of each write and falls into an underrun
// (as a loopback card with a one-period buffer does) still gets every sample
// of the bell, in order.
TEST(SoundProcess, PartialWritesAndAnUnderrunLoseNoSamples) {
  TempDir dir;
  const ToneRun r =
      run(dir, file_device(dir / "out.raw", "raw"), {"bell", "0"}, {"FBRT_TEST_SHORT_WRITES=1"});
  EXPECT_EQ(r.log,
            "open default 0 0 -> 0\nset_params 1 3 1 37237 0 57984 -> 0\n"
            "writei 2016 -> 1000\nwritei 1016 -> -32\nrecover -32 -> 0\nwritei 1016 -> 1000\n"
            "writei 16 -> 16\nwritei 2016 -> 1000\nwritei 1016 -> 1000\nwritei 16 -> 16\n"
            "writei 2016 -> 1000\nwritei 1016 -> 1000\nwritei 16 -> 16\nclose -> 0\n");
  EXPECT_TRUE(is_bell_wave(contents(dir / "out.raw")));
}

TEST(SoundProcess, VolumeZeroOnlyWaits) {
  TempDir dir;
  const ToneRun r = tone(dir, file_device(dir / "out.wav", "wav"), 0, 18, 1024);
  // No device is touched: no call, no file.
  ASSERT_EQ(r.log.rfind("result ", 0), 0u) << r.log;
  const long waited = std::stol(r.log.substr(7));
  EXPECT_GE(waited, 988650);
  EXPECT_GE(r.elapsed_us, 988650);
  EXPECT_LT(r.elapsed_us, 20'000'000);
  EXPECT_FALSE(fs::exists(dir / "out.wav"));
}

struct FailCase {
  const char* what;
  const std::string* config;
  const char* calls;  // up to the error code
};

TEST(SoundProcess, WithoutAUsableDeviceTheToneIsSilentTimeOnTheTerminal) {
  const FailCase cases[] = {
      {"no card", &kNoCard, "open default 0 0 -> "},
      {"no unsigned 8-bit samples", &kNoU8,
       "open default 0 0 -> 0\nset_params 1 3 1 37237 0 57984 -> "},
  };
  TempDir dir;
  // What the terminal shows when the same tone plays.
  const std::string clean = tone(dir, file_device(dir / "out.raw", "raw"), 1, 2, 1024).terminal;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ToneRun r = tone(dir, *c.config, 1, 2, 1024);
    EXPECT_EQ(r.status, 0);
    // Nothing from libasound, neither on the terminal nor on standard error.
    EXPECT_EQ(r.terminal, clean);
    EXPECT_EQ(r.errors, "");
    ASSERT_EQ(r.log.rfind(c.calls, 0), 0u) << r.log;
    const auto result_at = r.log.find("result ");
    ASSERT_NE(result_at, std::string::npos) << r.log;
    EXPECT_LT(std::stoi(r.log.substr(result_at + 7)), 0) << r.log;
    EXPECT_EQ(r.log.find("writei"), std::string::npos) << r.log;
    // As long as the tone would have sounded: 6048 samples at 37237 Hz.
    EXPECT_GE(r.elapsed_us, 162000);
    EXPECT_LT(r.elapsed_us, 20'000'000);
  }
}

// The processes whose parent is `pid`, by their state letter ("Z" for a
// zombie).
std::vector<char> children_of(pid_t pid) {
  std::vector<char> states;
  DIR* proc = opendir("/proc");
  while (dirent* e = readdir(proc)) {
    if (e->d_name[0] < '1' || e->d_name[0] > '9') continue;
    // Plain reads: a process that ends while it is read is no child any more.
    const std::string stat = fbrt::test::proc_file(e->d_name, "stat");
    const auto paren = stat.rfind(')');
    if (paren == std::string::npos) continue;
    std::istringstream fields(stat.substr(paren + 1));
    char state = 0;
    long ppid = 0;
    if (fields >> state >> ppid && ppid == pid) states.push_back(state);
  }
  closedir(proc);
  return states;
}

// Waits until `pid` has no children left, living or dead.
bool childless(pid_t pid) {
  return fbrt::test::eventually([&] { return children_of(pid).empty(); });
}

std::string wav_file(const std::string& samples, std::uint32_t rate) {
  auto word = [](std::uint32_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 255);
    return s;
  };
  const auto n = static_cast<std::uint32_t>(samples.size());
  return "RIFF" + word(36 + n, 4) + "WAVEfmt " + word(16, 4) + word(1, 2) + word(1, 2) +
         word(rate, 4) + word(rate, 4) + word(1, 2) + word(8, 2) + "data" + word(n, 4) + samples;
}

// Under qemu-user (the cross builds) a child that the application forks
// hangs or crashes on some hosts, so the players are not run there.
bool emulated() { return !fbrt::test::emulator().empty(); }

TEST(SoundProcess, SoundFilesPlayThroughAplay) {
  if (emulated()) GTEST_SKIP() << "the application cannot fork under the emulator";
  TempDir dir;
  std::string samples;
  for (int i = 0; i < 3000; ++i) samples += static_cast<char>((i * 37) % 251);
  const std::string name = dir / "it's a \"tone\"; ok.wav";
  put(name, wav_file(samples, 8000));
  put(dir / "asound.conf", file_device(dir / "out.raw", "raw"));
  for (const char* form : {"packed", "zero"}) {
    SCOPED_TRACE(form);
    fs::remove(dir / "out.raw");
    PtyProcess p({fbrt::test::app("tapp_sound"), "play", form},
                 {"ALSA_CONFIG_PATH=" + (dir / "asound.conf"), "FBRT_TEST_SOUND=" + name,
                  "FRAMEBUFFER=" + (dir / "fb")});
    ASSERT_TRUE(p.wait_for("R"));
    // The player has finished (and been collected) once the application has
    // no children left.
    EXPECT_TRUE(childless(p.pid()));
    EXPECT_TRUE(contents(dir / "out.raw") == samples) << contents(dir / "out.raw").size();
    p.signal(SIGKILL);
    p.wait();
    EXPECT_EQ(p.errors(), "");
  }
}

TEST(SoundProcess, FinishedPlayersLeaveNoZombies) {
  if (emulated()) GTEST_SKIP() << "the application cannot fork under the emulator";
  TempDir dir;
  put(dir / "aplay", "#!/bin/sh\necho \"$@\" >> \"$FBRT_TEST_RECORD\"\n");
  chmod((dir / "aplay").c_str(), 0755);
  const char* path = std::getenv("PATH");
  PtyProcess p({fbrt::test::app("tapp_sound"), "play", "zero", "4"},
               {"PATH=" + dir.path() + ":" + (path ? path : "/usr/bin:/bin"),
                "FBRT_TEST_RECORD=" + (dir / "record"), "FBRT_TEST_SOUND=a.wav",
                "FRAMEBUFFER=" + (dir / "fb")});
  ASSERT_TRUE(p.wait_for("R"));
  const bool reaped = childless(p.pid());
  const std::vector<char> left = children_of(p.pid());
  EXPECT_TRUE(reaped) << "states of the children left: " << std::string(left.begin(), left.end());
  EXPECT_EQ(contents(dir / "record"), "-q -- a.wav\n-q -- a.wav\n-q -- a.wav\n-q -- a.wav\n");
  p.signal(SIGKILL);
  p.wait();
}

}  // namespace
