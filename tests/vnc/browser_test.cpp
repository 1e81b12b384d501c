// Headless Chromium loads fbvnc's --web page (noVNC, connecting back
// through libvncserver's WebSocket): the page shows the clock's face as
// fbshot's picture of the same screen, and keys sent to the page choose
// the clock's size and end it.
#include <gtest/gtest.h>

#include "support/eventually.h"
#include "support/files.h"
#include "support/golden.h"
#include "vnc/client.h"
#include "vnc/devtools.h"
#include "vnc/served.h"

namespace {

using fbrt::test::eventually;
using fbrt::test::Image;
using nlohmann::json;

// A key pressed and let go in the page, as the keyboard would.
void key(fbrt::test::DevTools& b, const std::string& name, const std::string& code, int vk,
         const std::string& text) {
  json down{{"type", "keyDown"}, {"key", name}, {"code", code}, {"windowsVirtualKeyCode", vk}};
  if (!text.empty()) down["text"] = text;
  b.call("Input.dispatchKeyEvent", down);
  b.call("Input.dispatchKeyEvent",
         {{"type", "keyUp"}, {"key", name}, {"code", code}, {"windowsVirtualKeyCode", vk}});
}

// What the page shows where noVNC's screen is, as a PNG screenshot.
Image screen_shot(fbrt::test::DevTools& b, const fbrt::test::TempDir& dir) {
  const json r = b.evaluate(
      "(() => { const c = document.querySelector('#noVNC_container canvas'); if (!c) return null;"
      " const r = c.getBoundingClientRect(); return [r.x, r.y, r.width, r.height]; })()");
  if (!r.is_array() || r.size() != 4) return Image{};
  const json shot = b.call(
      "Page.captureScreenshot",
      {{"format", "png"},
       {"clip", {{"x", r[0]}, {"y", r[1]}, {"width", r[2]}, {"height", r[3]}, {"scale", 1}}}});
  if (!shot.is_object() || !shot.contains("data")) return Image{};
  const std::string png = dir / "page.png";
  fbrt::test::put(png, fbrt::test::from_base64(shot["data"]));
  Image image;
  return fbrt::test::read_png(png, image) ? image : Image{};
}

TEST(Browser, ThePageShowsTheClockAsFbshotDoesAndTypesIntoIt) {
  const std::string chromium = fbrt::test::on_path("chromium");
  if (chromium.empty()) GTEST_SKIP() << "no chromium (Debian package chromium)";
  if (access("/usr/share/novnc/vnc.html", R_OK) != 0)
    GTEST_SKIP() << "no noVNC (Debian package novnc)";
  std::vector<std::string> args = fbrt::test::still_clock();
  if (args.empty()) GTEST_SKIP() << "no libfaketime (Debian package faketime; scripts/setup test)";
  args.insert(args.begin(), {"--web", "0", "--"});
  fbrt::test::Served s(args);
  ASSERT_NE(s.web_port(), 0) << s.process().errors();
  fbrt::test::DevTools browser(chromium);
  ASSERT_TRUE(browser.started());
  ASSERT_TRUE(browser.open("http://127.0.0.1:" + std::to_string(s.web_port()) + "/"));
  // Connected: noVNC's screen is there and has the picture's size.
  ASSERT_TRUE(eventually(
      [&] {
        const json size = browser.evaluate(
            "(() => { const c = document.querySelector('#noVNC_container canvas');"
            " return c ? [c.width, c.height] : null; })()");
        return size == json::array({1280, 720});
      },
      std::chrono::seconds(30)));
  ASSERT_TRUE(eventually([&] { return fbrt::test::program_reading(s.process().pid()); }));
  // noVNC takes the keys once its screen has the focus, as after a click.
  for (const char* type : {"mousePressed", "mouseReleased"})
    browser.call("Input.dispatchMouseEvent",
                 {{"type", type}, {"x", 800}, {"y", 500}, {"button", "left"}, {"clickCount", 1}});
  key(browser, "1", "Digit1", 49, "1");
  key(browser, "Enter", "Enter", 13, "\r");
  const fbrt::test::TempDir dir;
  Image face, page;
  const ::testing::AssertionResult same = fbrt::test::shows_face(
      s.framebuffer(), [&] { return screen_shot(browser, dir); }, face, page);
  fbrt::test::keep_picture("browser-page", page);
  fbrt::test::keep_picture("browser-fbshot", face);
  EXPECT_TRUE(same);
  key(browser, "q", "KeyQ", 81, "q");
  EXPECT_EQ(s.end(), 104) << s.process().errors();
}

}  // namespace
