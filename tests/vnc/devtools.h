// Headless Chromium driven through the DevTools protocol over a pipe
// (--remote-debugging-pipe: JSON messages ended by NUL on descriptors 3 and
// 4), which needs no WebSocket and no package beyond the browser. The
// browser runs in a process group of its own, killed with the object.
#pragma once

#include <sys/types.h>

#include <nlohmann/json.hpp>
#include <string>

#include "support/files.h"

namespace fbrt::test {

class DevTools {
 public:
  // Starts `chromium` with a new empty profile.
  explicit DevTools(const std::string& chromium);
  ~DevTools();
  DevTools(const DevTools&) = delete;
  DevTools& operator=(const DevTools&) = delete;

  bool started() const { return pid_ > 0; }
  // Calls `method` (of the page attached with open(), or of the browser
  // without one) and returns its result; an error, or no answer within the
  // bound, gives null.
  nlohmann::json call(const std::string& method, const nlohmann::json& params = {});
  // Opens `url` in a new page and attaches to it; false when it could not.
  bool open(const std::string& url);
  // The value of a JavaScript expression in the page.
  nlohmann::json evaluate(const std::string& expression);

 private:
  TempDir profile_;
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  int next_id_ = 1;
  std::string session_;
  std::string pending_;
};

// Decodes base64, as the protocol sends a screenshot.
std::string from_base64(const std::string& text);

}  // namespace fbrt::test
