// The console and keyboard devices over arbitrary bytes on standard input.
//
// Input: a flag byte (bit 0: Ctrl-C is delivered rather than aborting; bits
// 1-2: which reads), a byte that steers the mixed reads, then the bytes typed.
// Typed bytes without an ESC are checked against a model of line editing;
// every run is checked for the bounds of the devices' state and of the echo.
#include <fbrt/intrinsics.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/dseg.h"
#include "core/errors.h"
#include "devices/keyboard.h"
#include "devices/keycodes.h"
#include "harness.h"
#include "support/runstate.h"

namespace {

using fbrt::dseg;
using fbrt::fuzz::check;

constexpr std::int32_t kLineMax = 127;

// What device 0 hands out and echoes for typed bytes that hold no ESC.
struct LineModel {
  std::vector<std::int32_t> reads;  // the characters of every line, in order
  std::string echo;
  bool aborts = false;  // a Ctrl-C under policy 0 ends the run
};

LineModel model_lines(std::string_view typed, bool deliver_ctrl_c) {
  LineModel m;
  std::string line;
  std::size_t i = 0;
  for (;;) {
    if (i == typed.size()) {
      // End of input ends the line with the end-of-data character.
      // End of input ends the line with the end-of-data character; a full
      // line ends without it and the next line is the end alone.
      for (unsigned char ch : line) m.reads.push_back(ch);
      m.reads.push_back(26);
      return m;
    }
    std::int32_t c = static_cast<unsigned char>(typed[i++]);
    if (c == 0) c = 26;
    if (c == 127) c = 8;
    if (c == 3 && !deliver_ctrl_c) {
      m.aborts = true;
      return m;
    }
    if (c == 8) {
      if (!line.empty()) {
        line.pop_back();
        m.echo += "\b \b";
      }
      continue;
    }
    if (line.size() < kLineMax) {
      line.push_back(static_cast<char>(c));
      m.echo.push_back(c == 13 || c == 9 || c >= 32 ? static_cast<char>(c) : '^');
    }
    if (c == 13) {
      m.echo.push_back('\n');
      for (unsigned char ch : line) m.reads.push_back(ch);
      line.clear();
    }
  }
}

// The keyboard device and the raw key read over typed bytes that are all
// waiting at once: an ESC with anything behind it takes the bytes of one
// sequence as the console ends them (Alt and one byte; "[" and parameter
// bytes up to a final byte; "[[" and one byte), stopping before a control
// character, which is the next key. Sequences of the table are at most four
// bytes long.
struct KeyModel {
  std::string_view typed;
  bool deliver = false;
  std::size_t pos = 0;
  std::int32_t scancode = 0;
  bool aborted = false;

  std::int32_t sequence() {
    const std::size_t start = pos;
    const auto printable = [&] {
      return pos < typed.size() && typed[pos] >= 0x20 && typed[pos] <= 0x7E;
    };
    if (typed[pos++] == '[' && printable()) {
      if (typed[pos++] == '[') {
        if (printable()) ++pos;
      } else if (typed[pos - 1] < 0x40) {
        while (printable() && typed[pos] < 0x40) ++pos;
        if (printable()) ++pos;
      }
    }
    if (pos - start > 4) return 0;
    std::uint32_t v = 0;
    for (std::size_t i = start; i < pos; ++i) v = (v << 8) + static_cast<unsigned char>(typed[i]);
    return fbrt::keycode(v);
  }
  std::int32_t next_byte() {
    return pos < typed.size() ? static_cast<unsigned char>(typed[pos++]) : 0;
  }

  std::int32_t keyboard() {
    if (scancode != 0) return std::exchange(scancode, 0);
    std::int32_t c = next_byte();
    if (c == 0) c = 26;
    if (c == 127) c = 8;
    if (c == 27 && pos < typed.size()) {
      scancode = sequence();
      c = 0;
    }
    if (c == 3 && !deliver) aborted = true;
    if (c == 0 && scancode == 69) {
      scancode = 0;
      if (!aborted) keyboard();
      scancode = 0;
    }
    return c;
  }

  std::int32_t raw() {
    std::int32_t c = next_byte();
    if (c == 127) c = 8;
    if (c == 27 && pos < typed.size()) c = -sequence();
    if (c == -69) {
      raw();
      return 0;
    }
    return c;
  }
};

void check_state(bool deliver_ctrl_c) {
  check(dseg.kbinx >= 0 && dseg.kbinx <= dseg.kbbufsiz, "kbinx outside the line");
  check(dseg.kbbufsiz >= 0 && dseg.kbbufsiz <= kLineMax, "line longer than 127");
  check(dseg.scancode == 0 || (dseg.scancode >= 16 && dseg.scancode <= 91),
        "key code out of range");
  check(dseg.cinflag == 0 || (dseg.cinflag == -1 && deliver_ctrl_c), "Ctrl-C noted under policy 0");
  check(dseg.lastch >= 0 && dseg.lastch <= 255, "lastch not a byte");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Nothing of the fuzzer's own standard input may reach the devices.
  fbrt::fuzz::feed_stdin({});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fbrt::fuzz::Reader in(data, size);
  const std::uint8_t flags = in.u8();
  std::uint32_t steer = in.u8() * 2654435761u + 1;
  const std::string_view typed = in.rest();
  if (typed.size() > fbrt::fuzz::kMaxStdin) return 0;
  const bool deliver = flags & 1;
  const int plan = (flags >> 1) & 3;

  fbrt::test::fresh_run_state();
  fbrt::fuzz::capture_stdout();
  intr75(deliver ? 1 : 0);
  // Opening throws type-ahead away, so the bytes arrive after the open.
  intr13(plan == 1 ? 1 : 0);
  fbrt::fuzz::feed_stdin(typed);

  const bool plain = typed.find('\x1b') == std::string_view::npos;
  std::vector<std::int32_t> reads;
  bool aborted = false;
  // Every read consumes a byte, hands out a held character or meets the end,
  // so this many reads reach the end of the input on every path.
  const std::size_t budget = 2 * typed.size() + 8;
  try {
    for (std::size_t n = 0; n < budget; ++n) {
      switch (plan) {
        case 0:
          reads.push_back(intr7(0));
          break;
        case 1: {
          const std::int32_t c = intr7(1);
          check(c >= 0 && c <= 255, "keyboard read not a byte");
          reads.push_back(c);
          break;
        }
        case 2: {
          const std::int32_t lastch = dseg.lastch, scancode = dseg.scancode;
          const std::int32_t c = intr89();
          check(c >= -91 && c <= 255, "raw key out of range");
          check(dseg.lastch == lastch && dseg.scancode == scancode, "intr89 touched the devices");
          reads.push_back(c);
          break;
        }
        default:
          steer = steer * 1103515245u + 12345u;
          switch ((steer >> 16) % 8) {
            case 0:
              reads.push_back(intr7(0));
              break;
            case 1:
              reads.push_back(intr7(1));
              break;
            case 2:
              reads.push_back(intr89());
              break;
            case 3:
              check(intr33() == 0 || intr33() == -1, "intr33 not a flag");
              break;
            case 4:
              intr83();
              break;
            case 5:
              intr13(0);
              break;
            case 6:
              intr13(1);
              break;
            default:
              check(intr76() == 0 || deliver, "Ctrl-C reported under policy 0");
              break;
          }
          break;
      }
      check_state(deliver);
    }
  } catch (const fbrt::Unwind& u) {
    check(u.to == fbrt::Unwind::To::shutdown && u.result == 3, "unexpected abort");
    check(!deliver && typed.find('\x03') != std::string_view::npos, "abort without a Ctrl-C");
    aborted = true;
  }

  const std::string echo = fbrt::fuzz::captured();
  // BS, space, BS is the longest echo of one typed byte.
  check(echo.size() <= 3 * typed.size(), "echo longer than the input allows");

  if (plan == 1 || plan == 2) {
    KeyModel m{typed, deliver};
    for (std::size_t i = 0; i < reads.size(); ++i) {
      const std::int32_t want = plan == 1 ? m.keyboard() : m.raw();
      check(!m.aborted, "read on after a Ctrl-C that aborts");
      check(reads[i] == want,
            plan == 1 ? "keyboard read differs from the model" : "raw key differs from the model");
    }
    if (plan == 1 && aborted) {
      const std::int32_t after = m.keyboard();
      check(m.aborted || after == 3, "abort differs from the model");
    }
  }
  if (plan == 0 && plain) {
    const LineModel m = model_lines(typed, deliver);
    check(aborted == m.aborts, "abort differs from the model");
    check(reads.size() >= m.reads.size(), "fewer reads than the model");
    for (std::size_t i = 0; i < m.reads.size(); ++i)
      check(reads[i] == m.reads[i], "line differs from the model");
    if (!aborted) {
      // After the end every read meets the end again at once.
      for (std::size_t i = m.reads.size(); i < reads.size(); ++i)
        check(reads[i] == 26, "read after the end is not 26");
    }
    check(echo == m.echo, "echo differs from the model");
  }
  return 0;
}
