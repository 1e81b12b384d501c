// How long a change drawn by a program takes to reach a VNC client, and how
// often the server wakes while the picture is still: fbvnc, woken by the
// frames the library writes into its virtual framebuffer, beside a
// framebuffer VNC server of the usual kind, which compares the whole screen
// at a fixed rate (10 and 30 times a second). The latency program (mode
// 0x101) runs on a KMS-like virtual framebuffer of 1280x720 at 32 bits,
// where its screen is presented centred at 1x. For each change the driver
// waits a while (the picture goes still), types the key that draws it
// (through VNC to fbvnc; into the program's terminal for the other, which
// is view-only) and times until the watched pixel changes in the file (the
// frame) and in a libvncclient client (the update). Before the changes it
// counts the server's wake-ups over a stretch with nothing drawn: the
// context switches of all its threads (/proc/PID/task/*/status) and the
// times they were put on a processor (schedstat).
//
//   fbrt_vnc_latency FBVNC PROGRAM [ROUNDS [STILL_SECONDS]]
#include <dirent.h>
#include <fcntl.h>
#include <rfb/rfbclient.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../helpers/thread_time.h"
#include "../latency/spots.h"
#include "../peers/timing.h"
#include "platform/framebuffer_virtual.h"
#include "poller.h"

namespace {

using namespace std::chrono_literals;
using latency::Kind;
using peers::Clock;

constexpr std::uint32_t kWidth = 1280, kHeight = 720;
// Mode 0x101's 640x480 at 1x, centred.
constexpr std::uint32_t kLeft = 320, kTop = 120;

void quiet(const char*, ...) {}

double ms_since(Clock::time_point t, Clock::time_point from) {
  return std::chrono::duration<double, std::milli>(t - from).count();
}

// The screen's file, mapped to watch its pixels.
struct File {
  const std::uint8_t* pixels = nullptr;
  std::uint32_t line = 0;
  const fbrt::fbdev::VirtualLive* live = nullptr;
  bool open(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0 || st.st_size < fbrt::fbdev::kVirtualHeaderBytes)
      return false;
    void* map = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
    close(fd);
    if (map == MAP_FAILED) return false;
    fbrt::fbdev::VirtualHeader h;
    std::memcpy(&h, map, sizeof h);
    if (h.var.xres != kWidth || h.var.yres != kHeight) return false;
    pixels = static_cast<const std::uint8_t*>(map) + h.header_bytes;
    line = h.line_length;
    live = &fbrt::fbdev::live_of(map);
    return true;
  }
  std::uint32_t at(latency::Spot s) const {
    std::uint32_t v;
    std::memcpy(&v, pixels + std::size_t{kTop + s.y} * line + (kLeft + s.x) * 4, 4);
    return v & 0xFFFFFFu;
  }
};

std::uint32_t client_at(rfbClient* c, latency::Spot s) {
  std::uint32_t v;
  std::memcpy(&v, c->frameBuffer + (std::size_t{kTop + s.y} * kWidth + kLeft + s.x) * 4, 4);
  return v & 0xFFFFFFu;
}

rfbClient* connect(std::uint16_t port) {
  rfbClient* c = rfbGetClient(8, 3, 4);
  c->serverHost = strdup("127.0.0.1");
  c->serverPort = port;
  c->appData.encodingsString = strdup("zrle raw");
  c->appData.enableJPEG = FALSE;
  for (int tries = 0; tries < 100; ++tries) {
    if (rfbInitClient(c, nullptr, nullptr)) return c;
    std::this_thread::sleep_for(50ms);
    c = rfbGetClient(8, 3, 4);
    c->serverHost = strdup("127.0.0.1");
    c->serverPort = port;
    c->appData.encodingsString = strdup("zrle raw");
    c->appData.enableJPEG = FALSE;
  }
  return nullptr;
}

// Reads what the server sent for at most `us`.
bool pump(rfbClient* c, int us) {
  const int n = WaitForMessage(c, static_cast<unsigned>(us));
  return n < 0 ? false : n == 0 || HandleRFBServerMessage(c);
}

struct Wakes {
  long long switches = 0, slices = 0;
};
Wakes wakes_of(pid_t pid) {
  Wakes w;
  const std::string dir = "/proc/" + std::to_string(pid) + "/task";
  DIR* d = opendir(dir.c_str());
  if (!d) return w;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    const std::string task = dir + "/" + e->d_name;
    std::ifstream status(task + "/status");
    for (std::string l; std::getline(status, l);)
      if (l.rfind("voluntary_ctxt_switches:", 0) == 0 ||
          l.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
        w.switches += std::stoll(l.substr(l.find(':') + 1));
    const bench::Sched s = bench::sched(task);
    if (s.slices > 0) w.slices += s.slices;
  }
  closedir(d);
  return w;
}

struct Contender {
  std::string name;
  pid_t server = -1;   // the process whose wake-ups count
  pid_t program = -1;  // for the end
  rfbClient* client = nullptr;
  File file;
  // Types a key at the program: through VNC, or into its terminal.
  std::function<void(char)> type;
};

struct Result {
  std::vector<double> to_client, file_to_client;
  int missed = 0;
  double switches_per_s = 0, slices_per_s = 0;
};

Result measure(Contender& c, int rounds, double still_s) {
  Result r;
  // A still picture: nothing drawn since the mode's first frames.
  for (const auto until = Clock::now() + 1s; Clock::now() < until;) pump(c.client, 10000);
  const Wakes w0 = wakes_of(c.server);
  const auto t0 = Clock::now();
  for (const auto until = t0 + std::chrono::duration<double>(still_s); Clock::now() < until;)
    pump(c.client, 10000);
  const Wakes w1 = wakes_of(c.server);
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
  r.switches_per_s = static_cast<double>(w1.switches - w0.switches) / wall;
  r.slices_per_s = static_cast<double>(w1.slices - w0.slices) / wall;
  std::mt19937 random(12345);
  std::uniform_int_distribution<int> pause_ms(150, 400);
  const Kind kinds[] = {Kind::point, Kind::row, Kind::block, Kind::glyph};
  int index[128] = {};
  for (int round = 0; round < rounds; ++round)
    for (const Kind kind : kinds) {
      const latency::Spot w =
          latency::watched(kind, latency::spot(kind, index[static_cast<int>(kind)]++));
      for (const auto until = Clock::now() + std::chrono::milliseconds(pause_ms(random));
           Clock::now() < until;)
        pump(c.client, 5000);
      const std::uint32_t before = client_at(c.client, w);
      const auto start = Clock::now();
      c.type(static_cast<char>(kind));
      std::optional<Clock::time_point> in_file, in_client;
      while (!in_client && Clock::now() - start < 3s) {
        if (!in_file && c.file.at(w) != before) in_file = Clock::now();
        if (!pump(c.client, 50)) break;
        if (client_at(c.client, w) != before) in_client = Clock::now();
      }
      if (!in_client) {
        ++r.missed;
        continue;
      }
      if (!in_file) in_file = in_client;
      r.to_client.push_back(ms_since(*in_client, start));
      r.file_to_client.push_back(ms_since(*in_client, *in_file));
    }
  return r;
}

void print(const std::string& name, const Result& r) {
  const auto worst = [](const std::vector<double>& v) {
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
  };
  std::printf("%-24s %8.1f %8.1f   %8.1f %8.1f   %10.1f %10.1f", name.c_str(),
              peers::median(r.to_client), worst(r.to_client), peers::median(r.file_to_client),
              worst(r.file_to_client), r.switches_per_s, r.slices_per_s);
  if (r.missed) std::printf("  (%d not seen within 3 s)", r.missed);
  std::printf("\n");
}

// fbvnc with the program; its port and framebuffer from what it says.
bool start_fbvnc(const char* fbvnc, const char* program, Contender& c) {
  int err[2];
  if (pipe(err) != 0) return false;
  c.server = fork();
  if (c.server == 0) {
    dup2(err[1], 2);
    close(err[0]);
    execl(fbvnc, fbvnc, "--listen", "127.0.0.1:0", "--size", "1280x720", "--", program,
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(err[1]);
  std::string said;
  std::uint16_t port = 0;
  std::string fb;
  for (char buf[512]; fb.empty();) {
    const ssize_t n = read(err[0], buf, sizeof buf);
    if (n <= 0) return false;
    said.append(buf, static_cast<std::size_t>(n));
    const std::size_t on = said.find("VNC on 127.0.0.1:");
    if (on != std::string::npos)
      port = static_cast<std::uint16_t>(std::atoi(said.c_str() + on + 17));
    const std::size_t draws = said.find("draws on ");
    if (draws != std::string::npos && said.find(' ', draws + 9) != std::string::npos)
      fb = said.substr(draws + 9, said.find(' ', draws + 9) - draws - 9);
  }
  c.client = connect(port);
  if (!c.client) return false;
  rfbClient* client = c.client;
  c.type = [client](char k) {
    SendKeyEvent(client, static_cast<std::uint32_t>(k), TRUE);
    SendKeyEvent(client, static_cast<std::uint32_t>(k), FALSE);
  };
  for (const auto until = Clock::now() + 10s; Clock::now() < until;
       std::this_thread::sleep_for(10ms))
    if (c.file.open(fb) && c.file.live->shown.load() == 1) return true;
  return false;
}

// The program on a file of its own, and the polling server of it.
bool start_poller(const char* program, int per_second, std::uint16_t port, const std::string& fb,
                  Contender& c, int& master) {
  c.program = bench::start_on_kms(program, fb, "1280x720x32", master);
  if (c.program < 0) return false;
  for (const auto until = Clock::now() + 10s; !c.file.open(fb) || c.file.live->shown.load() != 1;
       std::this_thread::sleep_for(10ms))
    if (Clock::now() > until) return false;
  c.server = fork();
  if (c.server == 0) vnc_bench::run_poller(fb, port, per_second);
  c.client = connect(port);
  const int m = master;
  c.type = [m](char k) {
    if (write(m, &k, 1) != 1) std::perror("write");
  };
  return c.client != nullptr;
}

void stop(Contender& c, int master) {
  c.type('q');
  if (c.client) rfbClientCleanup(c.client);
  if (c.program > 0) {
    if (master >= 0) bench::drain(master);
    waitpid(c.program, nullptr, 0);
  }
  if (c.server > 0) {
    if (c.program > 0) kill(c.server, SIGKILL);
    waitpid(c.server, nullptr, 0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: fbrt_vnc_latency FBVNC PROGRAM [ROUNDS [STILL_SECONDS]]\n");
    return 2;
  }
  rfbClientLog = quiet;
  rfbClientErr = quiet;
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 20;
  const double still_s = argc > 4 ? std::atof(argv[4]) : 5;
  std::printf(
      "a change drawn into a still picture (mode 0x101 on 1280x720), %d of each of 4 kinds;\n"
      "ms from the key typed, and from the frame in the file, to the update in a client;\n"
      "the server's wake-ups while nothing is drawn, over %.0f s\n\n",
      rounds, still_s);
  std::printf("%-24s %8s %8s   %8s %8s   %10s %10s\n", "server", "key med", "worst", "frame med",
              "worst", "switches/s", "slices/s");
  Contender f;
  f.name = "fbvnc (live record)";
  if (!start_fbvnc(argv[1], argv[2], f)) return std::fprintf(stderr, "fbvnc did not start\n"), 1;
  print(f.name, measure(f, rounds, still_s));
  stop(f, -1);
  waitpid(f.server, nullptr, 0);
  for (const int rate : {10, 30}) {
    const std::string fb =
        "/tmp/fbrt-vnc-bench-" + std::to_string(getpid()) + "-" + std::to_string(rate);
    unlink(fb.c_str());
    Contender p;
    p.name = "polling " + std::to_string(rate) + "/s";
    int master = -1;
    const auto port = static_cast<std::uint16_t>(20000 + getpid() % 20000 + rate);
    if (!start_poller(argv[2], rate, port, fb, p, master))
      return std::fprintf(stderr, "the polling server did not start\n"), 1;
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    print(p.name, measure(p, rounds, still_s));
    stop(p, master);
    unlink(fb.c_str());
    unlink((fb + ".last").c_str());
  }
  return 0;
}
