/*
 * Drives a headless Chromium through two pipes, with DevTools messages sent as JSON texts that
 * each end in a zero byte. call() sends one message and waits for its answer; open() and
 * evaluate() are built on it. open() stores the session id that later calls carry, so it has to
 * succeed before evaluate() can reach the page. from_base64() stands apart and decodes data such
 * as screenshots.
 */
#include "vnc/devtools.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <vector>

namespace fbrt::test {

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

DevTools::DevTools(const std::string& chromium) {
  int to[2], from[2];
  if (pipe2(to, O_CLOEXEC) != 0 || pipe2(from, O_CLOEXEC) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    // Parent and child both set the group, so it exists whichever runs first; the destructor
    // signals that group.
    setpgid(0, 0);
    // The browser reads commands on descriptor 3 and answers on 4.
    dup2(to[0], 3);
    dup2(from[1], 4);
    const int null = ::open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<std::string> args{chromium,
                                  "--headless",
                                  "--disable-gpu",
                                  "--disable-quic",
                                  "--no-first-run",
                                  "--disable-background-networking",
                                  "--disable-component-update",
                                  "--disable-sync",
                                  "--user-data-dir=" + profile_.path(),
                                  "--remote-debugging-pipe",
                                  "--window-size=1600,1000",
                                  "about:blank"};
    // Its sandbox refuses to run as root.
    if (geteuid() == 0) args.insert(args.begin() + 1, "--no-sandbox");
    // These pointers lead into the strings of args, which must not change from here until execv.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(to[0]);
  close(from[1]);
  to_ = to[1];
  from_ = from[0];
  if (pid_ > 0) setpgid(pid_, pid_);
}

DevTools::~DevTools() {
  if (to_ >= 0) close(to_);
  if (from_ >= 0) close(from_);
  if (pid_ > 0) {
    // The negative pid reaches the browser's helper processes too, as long as they stay in its
    // group.
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

nlohmann::json DevTools::call(const std::string& method, const nlohmann::json& params) {
  const int id = next_id_++;
  nlohmann::json message{{"id", id}, {"method", method}, {"params", params}};
  if (!session_.empty()) message["sessionId"] = session_;
  // dump() escapes control characters, so a zero byte can only be the end of a message.
  const std::string text = message.dump() + '\0';
  if (write(to_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return nullptr;
  // Events come between the answers; each answer carries its call's id.
  for (const auto until = Clock::now() + std::chrono::seconds(30); Clock::now() < until;) {
    // One read may bring several messages or part of one; an unfinished tail stays in pending_,
    // even for the next call. Complete messages with another id are dropped, events among them.
    for (std::size_t end; (end = pending_.find('\0')) != std::string::npos;) {
      // Without exceptions, bad JSON parses to a discarded value, which is no object and is
      // skipped.
      const nlohmann::json m = nlohmann::json::parse(pending_.substr(0, end), nullptr, false);
      pending_.erase(0, end + 1);
      if (m.is_object() && m.value("id", 0) == id)
        return m.contains("result") ? m["result"] : nlohmann::json(nullptr);
    }
    pollfd p{from_, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[65536];
    const ssize_t n = read(from_, buf, sizeof buf);
    if (n <= 0) return nullptr;
    pending_.append(buf, static_cast<std::size_t>(n));
  }
  return nullptr;
}

bool DevTools::open(const std::string& url) {
  const nlohmann::json target = call("Target.createTarget", {{"url", url}});
  if (!target.is_object() || !target.contains("targetId")) return false;
  const nlohmann::json attached =
      call("Target.attachToTarget", {{"targetId", target["targetId"]}, {"flatten", true}});
  if (!attached.is_object() || !attached.contains("sessionId")) return false;
  // Set only after both calls above, which go to the browser itself and so carry no session.
  session_ = attached["sessionId"];
  call("Emulation.setDeviceMetricsOverride",
       {{"width", 1600}, {"height", 1000}, {"deviceScaleFactor", 1}, {"mobile", false}});
  return true;
}

nlohmann::json DevTools::evaluate(const std::string& expression) {
  const nlohmann::json r =
      call("Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}});
  // call() has already removed the outer result; this one describes the value. An expression that
  // gives undefined has no "value" and comes back as null.
  return r.is_object() && r.contains("result") ? r["result"].value("value", nlohmann::json())
                                               : nlohmann::json();
}

// Collects six bits per character and emits a byte once eight are there. "TQ==" gives 19 and 16,
// so bits is 1232; shifted right by 4 that is 77, "M", and the four bits left over are dropped.
// Padding and line breaks are skipped.
std::string from_base64(const std::string& text) {
  std::string out;
  std::uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    int v = -1;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    if (c >= '0' && c <= '9') v = c - '0' + 52;
    if (c == '+') v = 62;
    if (c == '/') v = 63;
    if (v < 0) continue;
    // Old bits fall off the top harmlessly, as count never exceeds 12.
    bits = (bits << 6) | static_cast<std::uint32_t>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return out;
}

}  // namespace fbrt::test
