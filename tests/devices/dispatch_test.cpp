// Device dispatch, the push-back and the text intrinsics, observed through
// the string buffer device (8) and the captured terminal output.
#include <fbrt/intrinsics.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/dseg.h"
#include "core/errors.h"
#include "support/fake_terminal.h"
#include "support/runstate.h"
#include "support/screen.h"

namespace {

using fbrt::Addr;
using fbrt::dseg;
using fbrt::test::FakeTerminal;

// All bits but bit 2. Tests that pass this to intr17 get error 3 back as a value; those that leave
// the mask as fresh_run_state set it get an Unwind instead.
constexpr std::uint32_t kNoIoTrap = ~(1u << 2);

// Everything the string buffer holds, read from its oldest character.
std::string buffer_contents() {
  // Reading goes through the dispatch, which records its device in nowdev. The old value is put
  // back so that a test can look at the buffer without changing the current device.
  const std::int32_t nowdev = dseg.nowdev;
  intr13(8);
  std::string s;
  // 26 is the end of data, so a character 26 in the buffer would cut the string short here.
  for (std::int32_t c; (c = intr7(8)) != 26;) s += static_cast<char>(c);
  dseg.nowdev = nowdev;
  return s;
}

// Copies the bytes one by one into memory from intr3, so zeros and marked bytes inside a text
// arrive unchanged.
Addr bytes_at(const std::vector<std::uint8_t>& bytes) {
  const Addr a = intr3(static_cast<std::int32_t>(bytes.size()));
  for (std::size_t i = 0; i < bytes.size(); ++i) fbrt::poke8(a + static_cast<Addr>(i), bytes[i]);
  return a;
}

class Dispatch : public ::testing::Test {
 protected:
  // The buffer is opened for output after the state is reset, so each test starts with it empty
  // and ready for writing.
  void SetUp() override {
    fbrt::test::fresh_run_state();
    intr14(8);
  }
};

TEST_F(Dispatch, DevicesWithoutOperationsDoNothingAndGiveEndOfData) {
  for (std::int32_t device : {2, 4, 5, 7}) {
    SCOPED_TRACE(device);
    // A marker: the 26 these devices give must not be recorded as the last character read, unlike
    // the 26 at the end of keyboard input.
    dseg.lastch = 'q';
    const std::string out = FakeTerminal::output_of([&] {
      intr8(device, 'A');
      intr9(device);
      intr13(device);
      intr14(device);
      intr15(device);
      EXPECT_EQ(intr7(device), 26);
    });
    EXPECT_EQ(out, "");
    EXPECT_EQ(dseg.lastch, 'q');
    EXPECT_EQ(dseg.nowdev, device);
    EXPECT_EQ(dseg.errnum, 0);
  }
  EXPECT_EQ(buffer_contents(), "");
}

TEST_F(Dispatch, DeviceNumbersAboveEightRaiseError3) {
  intr17(static_cast<std::int32_t>(kNoIoTrap));
  // -1 counts as above eight too. Each call is followed by its own intr22, which ties the error to
  // that call.
  for (std::int32_t device : {9, -1, 0x7FFFFFFF}) {
    SCOPED_TRACE(device);
    EXPECT_EQ(intr7(device), 3);
    EXPECT_EQ(intr22(), 3);
    intr8(device, 'A');
    EXPECT_EQ(intr22(), 3);
    intr13(device);
    EXPECT_EQ(intr22(), 3);
    intr15(device);
    EXPECT_EQ(intr22(), 3);
    EXPECT_EQ(dseg.nowdev, device);
  }
  // Reading uses the whole number: 256 is no device 0.
  EXPECT_EQ(intr7(256), 3);
  EXPECT_EQ(intr22(), 3);
  EXPECT_EQ(buffer_contents(), "");
}

// The mask is left alone here, so error 3 unwinds to shutdown and carries its number as the
// result.
TEST_F(Dispatch, Error3AbortsWhenTrapped) {
  try {
    intr7(9);
    FAIL() << "no abort";
  } catch (const fbrt::Unwind& u) {
    EXPECT_EQ(u.to, fbrt::Unwind::To::shutdown);
    EXPECT_EQ(u.result, 3);
  }
}

// Bits 8 and 9 select a font for character output only; opening for output
// looks at bits 0 to 7; everything else uses the whole number.
TEST_F(Dispatch, FontSelectorBits) {
  intr17(static_cast<std::int32_t>(kNoIoTrap));
  struct Case {
    std::int32_t device;
    bool write_ok;
  };
  const Case cases[] = {
      {0x108, true},   // device 8 with font 1
      {0x308, true},   // device 8 with font 3
      {0x408, false},  // bit 10 is no font bit
      {0x1008, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    intr14(8);
    // Without bits 8 and 9, 0x108 and 0x308 are both device 8. 0x408 keeps bit 10, is above eight
    // and writes nothing.
    intr8(c.device, 'A');
    EXPECT_EQ(intr22(), c.write_ok ? 0 : 3);
    EXPECT_EQ(buffer_contents(), c.write_ok ? "A" : "");
    // The low eight bits are 8 in all four cases, so opening for output succeeds even where the
    // write was refused.
    intr14(c.device);
    EXPECT_EQ(intr22(), 0);
    // The whole number counts from here on: even 0x108, which could be written to, is 264 and
    // raises error 3.
    intr13(c.device);
    EXPECT_EQ(intr22(), 3);
    EXPECT_EQ(intr7(c.device), 3);
    EXPECT_EQ(intr22(), 3);
    intr15(c.device);
    EXPECT_EQ(intr22(), 3);
  }
  // The graphics text device with the 8x8 font, and opened for output.
  fbrt::test::fake_screen(640, 480, 8);
  // 262 is 0x106, device 6 with font bit 8. 1030 is 0x406: its bit 10 makes the write fail, while
  // its low byte 6 still opens.
  intr8(262, ' ');
  EXPECT_EQ(intr22(), 0);
  intr8(1030, 'A');
  EXPECT_EQ(intr22(), 3);
  intr14(1030);
  EXPECT_EQ(intr22(), 0);
}

TEST_F(Dispatch, PushBackRepeatsTheLastCharacterOnAnyDevice) {
  intr8(8, 'x');
  intr13(8);
  EXPECT_EQ(intr7(8), 'x');
  // The repeat is served before the device is looked at, so 9 gives x without an error and clears
  // backfl. The read after it raises error 3, which is trapped here.
  intr83();
  EXPECT_EQ(intr7(9), 'x');  // the device number is not looked at
  EXPECT_EQ(dseg.errnum, 0);
  EXPECT_EQ(dseg.backfl, 0);
  EXPECT_THROW(intr7(9), fbrt::Unwind);  // the next read does
  intr83();
  intr83();
  EXPECT_EQ(intr7(8), 'x');
  EXPECT_EQ(intr7(8), 26);  // one push-back, however often asked
}

TEST_F(Dispatch, Texts) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    bool packed;
    std::string written;
  };
  // In a packed text the top bit marks the last character and is removed on writing: 195 is 128 +
  // 67, written as C, and the 68 after it is not reached. A zero-terminated text gives that bit no
  // meaning, so 0xC3 goes out whole.
  const Case cases[] = {
      {"packed: the marked byte ends it", {65, 66, 195, 68}, true, "ABC"},
      {"packed: one character", {0x80 | 'Z'}, true, "Z"},
      {"packed: a zero byte is a character", {'a', 0, 0x80 | 'b'}, true, std::string("a\0b", 3)},
      {"zero-terminated", {'h', 'i', 0, 'x'}, false, "hi"},
      {"zero-terminated: empty", {0, 'x'}, false, ""},
      {"zero-terminated: bytes above 127 are written", {0xC3, 0xA9, 0}, false, "\xC3\xA9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Addr text = bytes_at(c.bytes);
    intr14(8);
    if (c.packed) {
      intr12(8, text);
    } else {
      intr255(8, text);
    }
    EXPECT_EQ(buffer_contents(), c.written);
    intr14(8);
    if (!c.packed) {
      intr12a(8, text);
      EXPECT_EQ(buffer_contents(), c.written);
      intr14(8);
      // intr12b takes no device argument and writes to the current one, so nowdev is set just
      // before the call.
      dseg.nowdev = 8;
      intr12b(text);
      EXPECT_EQ(buffer_contents(), c.written);
    }
  }
}

TEST_F(Dispatch, LineEndIsCrThenLf) {
  intr8(8, 'a');
  intr9(8);
  intr8(8, 'b');
  EXPECT_EQ(buffer_contents(), "a\r\nb");
}

TEST_F(Dispatch, TerminalDevicesWriteThroughTheConsoleOutput) {
  const Addr text = bytes_at({'o', 'k', 0x80 | '!'});
  const std::string out = FakeTerminal::output_of([&] {
    intr8(0, 'x');
    intr8(1, 'y');
    // 0x300 is nothing but font bits, so the text goes to device 0.
    intr12(0x300, text);
    intr9(1);
  });
  EXPECT_EQ(out, "xyok!\r\n");
  // Both devices move the same pen: five characters of 8 bring x to 40, then the line end returns
  // it to 0 and moves y down by 16.
  EXPECT_EQ(dseg.penx, 0);
  EXPECT_EQ(dseg.peny, 16);
}

}  // namespace
