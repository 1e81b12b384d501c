// Which files the browser page may fetch: noVNC's, and nothing outside its
// folder, however the request is written.
#include <gtest/gtest.h>

#include "web_server.h"

namespace {

TEST(WebRequest, OnlyFilesUnderTheFolderAreServed) {
  struct Case {
    const char* target;
    const char* file;
  };
  const Case cases[] = {
      {"/vnc.html", "/srv/novnc/vnc.html"},
      {"/app/ui.js?x=1#y", "/srv/novnc/app/ui.js"},
      {"/core/rfb.js", "/srv/novnc/core/rfb.js"},
      {"/../etc/passwd", ""},
      {"/app/../../etc/passwd", ""},
      {"/.hidden", ""},
      {"//etc/passwd", ""},
      {"/app/%2e%2e/x", ""},
      {"/a\\b", ""},
      {"vnc.html", ""},
      {"", ""},
      {"http://elsewhere/vnc.html", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(fbvnc::file_of_request("/srv/novnc", c.target), c.file);
  }
}

}  // namespace
