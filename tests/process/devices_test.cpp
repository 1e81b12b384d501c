// The terminal devices on a pseudo-terminal: real bytes typed, the exact
// bytes written back, and what the devices handed to the application (the
// test applications report it on standard error, one line per result).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/eventually.h"
#include "support/files.h"
#include "support/pty.h"
#include "support/sequences.h"

namespace {

using fbrt::test::onlcr;
using fbrt::test::PtyProcess;
using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

using fbrt::test::kDoblank;
using fbrt::test::kHideCursor;
using fbrt::test::kNoblank;

// What the application wrote to the terminal while it ran: between the
// blanking sequences of start-up and shutdown.
std::string body(const std::string& out) {
  const std::size_t start = out.find(kNoblank);
  if (start == std::string::npos) return "<no start>";
  const std::size_t from = start + kNoblank.size();
  const std::size_t end = out.find(kDoblank, from);
  return out.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

long long read_chars(pid_t pid) {
  std::istringstream io(fbrt::test::proc_file(pid, "io"));
  std::string key;
  long long value = 0;
  while (io >> key >> value) {
    if (key == "rchar:") return value;
  }
  return -1;
}

// 'S' while the process sleeps (the test applications sleep only in a read).
char run_state(pid_t pid) {
  const std::string all = fbrt::test::proc_file(pid, "stat");
  const std::size_t paren = all.rfind(')');
  return paren == std::string::npos || paren + 2 >= all.size() ? '?' : all[paren + 2];
}

// A test application on the pty, with its reports.
class App {
 public:
  explicit App(std::vector<std::string> argv) : p_(std::move(argv)) {}
  App(const std::string& name, const std::string& scenario)
      : p_({fbrt::test::app(name), scenario}) {}

  PtyProcess& pty() { return p_; }

  // Waits until the application has read `bytes` more than `from` and sleeps
  // again, i.e. has taken everything typed and waits for more.
  void settle(long long from, std::size_t bytes) {
    const auto settled = [&] {
      const long long now = read_chars(p_.pid());
      const char state = run_state(p_.pid());
      if (now < 0 || state == 'Z' || state == 'X' || state == '?') return true;  // it has ended
      return now >= from + static_cast<long long>(bytes) && state == 'S' && p_.reading();
    };
    if (!fbrt::test::eventually(settled, 10s, 1ms))
      ADD_FAILURE() << "the application did not take the typed bytes";
  }

  // Types the bytes in one write, so an escape sequence arrives as a whole,
  // and waits until the application has taken them all.
  void type(const std::string& bytes) {
    settle(0, 0);
    const long long before = read_chars(p_.pid());
    p_.type(bytes);
    settle(before, bytes.size());
  }

  // The reports so far, after the application has settled.
  Lines reports() {
    p_.drain(20ms);
    Lines out;
    std::istringstream in(p_.errors());
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }

  // Waits for the n-th report (counting from 1) and returns all reports.
  Lines await(std::size_t n) {
    Lines r;
    fbrt::test::eventually(
        [&] {
          r = reports();
          return r.size() >= n;
        },
        10s, 1ms);
    return r;
  }

  int finish() {
    p_.wait();
    return p_.exit_code();
  }

 private:
  PtyProcess p_;
};

std::string codes(const std::string& typed) {
  std::string s;
  for (unsigned char c : typed) s += std::to_string(c) + " ";
  return s;
}

Lines numbers(std::initializer_list<int> values) {
  Lines out;
  for (int v : values) out.push_back(std::to_string(v));
  return out;
}

// ---- Device 0: line editing

struct LineCase {
  const char* what;
  std::vector<std::string> typed;  // each part typed on its own
  std::vector<int> handed_out;     // what the reads return, up to the final '~'
  std::string echo;                // written to the terminal
};

TEST(ConsoleDevice, LineEditingEchoesAndHandsOutTheLine) {
  const std::string a127(127, 'a');
  std::vector<int> many(127, 'a');
  many.push_back('~');
  const LineCase cases[] = {
      {"digit and Enter", {"2\r", "~\r"}, {'2', 13, '~'}, "2\r\n~\r\n"},
      {"Backspace rubs out", {"3\b4\r", "~\r"}, {'4', 13, '~'}, "3\b \b4\r\n~\r\n"},
      {"DEL is Backspace",
       {"3\x7f"
        "4\r",
        "~\r"},
       {'4', 13, '~'},
       "3\b \b4\r\n~\r\n"},
      {"Backspace on an empty line",
       {"\b\x7f"
        "5\b\b6\r",
        "~\r"},
       {'6', 13, '~'},
       "5\b \b6\r\n~\r\n"},
      {"control characters are stored, echoed ^",
       {"\x01\t\n\xe9 \r", "~\r"},
       {1, 9, 10, 0xe9, ' ', 13, '~'},
       "^\t^\xe9 \r\n~\r\n"},
      {"127 characters and Enter", {a127 + "\r", "~\r"}, many, a127 + "\n~\r\n"},
      {"128 characters: the last is dropped", {a127 + "b\r", "~\r"}, many, a127 + "\n~\r\n"},
      {"arrow keys leave no trace",
       {"1", "\x1b[A", "\x1b[D", "2\r", "~\r"},
       {'1', '2', 13, '~'},
       "12\r\n~\r\n"},
      {"an unknown sequence swallows the next key",
       {"1", "\x1b[Z", "x", "2\r", "~\r"},
       {'1', '2', 13, '~'},
       "12\r\n~\r\n"},
      {"Pause swallows the next two keys",
       {"1", "\x1b[P", "xy", "2\r", "~\r"},
       {'1', '2', 13, '~'},
       "12\r\n~\r\n"},
      {"keys typed together edit as they do one by one",
       {"\x1b[A\x1b[A\x1b[AQQQ\x1b[Dx\x1b[Zy\r", "~\r"},
       {'Q', 'Q', 'Q', 'x', 13, '~'},
       "QQQx\r\n~\r\n"},
      {"a lone Esc is a control character",
       {"1", "\x1b", "2\r", "~\r"},
       {'1', 27, '2', 13, '~'},
       "1^2\r\n~\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    App app("tapp_keys", "lines");
    for (const auto& part : c.typed) app.type(part);
    EXPECT_EQ(app.finish(), 0);
    Lines expected{"open"};
    for (int v : c.handed_out) expected.push_back(std::to_string(v));
    EXPECT_EQ(app.reports(), expected);
    EXPECT_EQ(body(app.pty().output()), onlcr(c.echo));
  }
}

TEST(ConsoleDevice, AfterTheLineTheNextReadWaitsForANewLine) {
  App app("tapp_keys", "lines");
  app.type("2\r");
  // The application has taken the line and sleeps in its third read.
  EXPECT_EQ(app.reports(), (Lines{"open", "50", "13"}));
  app.type("7");
  EXPECT_EQ(app.reports(), (Lines{"open", "50", "13"}));
  app.type("\r~\r");
  EXPECT_EQ(app.finish(), 0);
  EXPECT_EQ(app.reports(), (Lines{"open", "50", "13", "55", "13", "126"}));
}

TEST(ConsoleDevice, CtrlCInALine) {
  {
    SCOPED_TRACE("policy 0 ends the application with result 3");
    App app("tapp_keys", "lines");
    app.type("1\x03");
    EXPECT_EQ(app.finish(), 3);
    EXPECT_EQ(app.reports(), (Lines{"open"}));
    EXPECT_EQ(body(app.pty().output()), "1");
  }
  {
    SCOPED_TRACE("policy -1 stores 3 and echoes ^");
    App app("tapp_keys", "linescc");
    app.type("\x03\r~\r");
    EXPECT_EQ(app.finish(), 0);
    EXPECT_EQ(app.reports(), (Lines{"open", "3", "13", "126"}));
    EXPECT_EQ(body(app.pty().output()), onlcr("^\r\n~\r\n"));
  }
}

TEST(ConsoleDevice, OpeningThrowsTypeAheadAway) {
  App app("tapp_keys", "typeahead");
  app.type("gabc");
  app.type("5\r");
  EXPECT_EQ(app.finish(), 0);
  EXPECT_EQ(app.reports(), (Lines{"-1", "0", "53"}));
  EXPECT_EQ(body(app.pty().output()), onlcr("5\r\n"));
}

TEST(ConsoleDevice, EchoApplicationEchoesEditedLines) {
  App app("tapp_echo", "");
  app.type("hi\r");
  app.type(
      "3\x7f"
      "4\x1b[B");
  app.type("5\r");
  app.type(".\r");
  EXPECT_EQ(app.finish(), 2);
  EXPECT_EQ(body(app.pty().output()), onlcr("hi\r\n> hi\r\n3\b \b45\r\n> 45\r\n.\r\n"));
}

// Standard input at its end: a line read ends at once instead of waiting for
// a CR that never comes; what was typed is kept and followed by 26.
TEST(ConsoleDevice, EndOfInputEndsTheLine) {
  struct Case {
    const char* shell;  // how the application's standard input is fed
    Lines reports;
    std::string echo;
  };
  const std::string app = fbrt::test::app_command("tapp_keys");
  const Case cases[] = {
      {"printf 'ab\\r12' | ", numbers({97, 98, 13, 49, 50, 26, 26, 26, 26, 0}), "ab\r\n12"},
      {"printf '' | ", numbers({26, 26, 26, 26, 0}), ""},
      {"exec </dev/null; ", numbers({26, 26, 26, 26, 0}), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shell);
    App a({"/bin/sh", "-c", std::string(c.shell) + "exec " + app + " eof"});
    EXPECT_EQ(a.finish(), 0);
    EXPECT_EQ(a.reports(), c.reports);
    EXPECT_EQ(body(a.pty().output()), onlcr(c.echo));
  }
}

TEST(ConsoleDevice, EchoApplicationEndsAtTheEndOfAPipe) {
  App a({"/bin/sh", "-c",
         "printf 'one\\rtwo' | exec " + fbrt::test::app_command("tapp_echo") + " piped"});
  EXPECT_EQ(a.finish(), 2);
  EXPECT_EQ(body(a.pty().output()), onlcr("one\r\n> one\r\ntwo> two\r\n"));
}

// ---- Device 1: raw keys

struct KeyStep {
  std::string typed;
  Lines reports;  // read result, intr33 after it, intr76 after that
};

void run_keys(const char* scenario, const std::vector<KeyStep>& steps) {
  App app("tapp_keys", scenario);
  Lines expected;
  for (const auto& s : steps) {
    SCOPED_TRACE(codes(s.typed));
    app.type(s.typed);
    expected.insert(expected.end(), s.reports.begin(), s.reports.end());
    EXPECT_EQ(app.reports(), expected);
  }
  app.type("~");
  EXPECT_EQ(app.finish(), 0);
  // Reading keys writes nothing to the terminal.
  EXPECT_EQ(body(app.pty().output()), "");
}

TEST(KeyboardDevice, SpecialKeysComeAsZeroThenTheirCode) {
  run_keys("keys", {
                       {"\x1b[A", {"0 -1 0", "72 0 0"}},
                       {"\x1b", {"27 0 0"}},
                       {"\x1b[Z", {"0 0 0"}},  // not in the table: nothing waits
                       {"x", {"120 0 0"}},
                       {"\x7f", {"8 0 0"}},
                       {"\x1b[[E", {"0 -1 0", "63 0 0"}},
                       {"\x1b[34~", {"0 -1 0", "91 0 0"}},
                       {"\x1bm", {"0 -1 0", "50 0 0"}},
                       {"\x1bM", {"0 0 0"}},  // Alt with an upper-case letter
                       {"\x1b[P", {}},        // Pause waits for the next key
                       {"k", {"0 0 0"}},
                   });
}

// Keys typed faster than the program reads them (a paste, key repeat while
// it draws) wait together in the terminal's queue; each is read as it is
// when it comes alone.
TEST(KeyboardDevice, KeysTypedTogetherAreReadOneAfterTheOther) {
  run_keys("keys", {
                       {"\x1b[A\x1b[A\x1b[AQQQ",
                        {"0 -1 0", "72 -1 0", "0 -1 0", "72 -1 0", "0 -1 0", "72 -1 0", "81 -1 0",
                         "81 -1 0", "81 0 0"}},
                       {"\x1b[Ax", {"0 -1 0", "72 -1 0", "120 0 0"}},
                       {"\x1b[[A\x1b[[B", {"0 -1 0", "59 -1 0", "0 -1 0", "60 0 0"}},
                       {"\x1b[Z\x1b[B", {"0 -1 0", "0 -1 0", "80 0 0"}},
                   });
  App app("tapp_keys", "raw");
  app.type("\x1b[A\x1b[A\x1b[AQQQ");
  app.type("\x1b[Ax\x1b[[A\x1b[[B~");
  EXPECT_EQ(app.finish(), 0);
  EXPECT_EQ(app.reports(),
            (Lines{"-72", "-72", "-72", "81", "81", "81", "-72", "120", "-59", "-60", "126"}));
}

TEST(KeyboardDevice, CtrlC) {
  {
    SCOPED_TRACE("policy 0 ends the application with result 3");
    App app("tapp_keys", "keys");
    app.type("a");
    app.type("\x03");
    EXPECT_EQ(app.finish(), 3);
    EXPECT_EQ(app.reports(), (Lines{"97 0 0"}));
  }
  SCOPED_TRACE("policy -1 delivers 3 and notes it once");
  run_keys("keyscc",
           {{"\x03", {"3 0 -1"}}, {"a", {"97 0 0"}}, {"\x1b[P", {}}, {"\x03", {"0 0 -1"}}});
}

TEST(KeyboardDevice, KeyWaitingTestDoesNotConsume) {
  App app("tapp_keys", "peek");
  EXPECT_EQ(app.await(1), (Lines{"0"}));
  app.pty().type("k");
  EXPECT_EQ(app.finish(), 0);
  EXPECT_EQ(app.reports(), (Lines{"0", "-1", "107"}));
}

TEST(KeyboardDevice, RawKeyReadWithoutTheProtocol) {
  App app("tapp_keys", "raw");
  const std::vector<std::pair<std::string, Lines>> steps = {
      {"\x1b[A", {"-72"}},
      {"\x1b", {"27"}},
      {"\x1b[Z", {"0"}},
      {"\x7f", {"8"}},
      {std::string(1, '\0'), {"0"}},
      {"\x03", {"3"}},
      {"\x1bq", {"-16"}},
      {"\x1b[P", {}},
      {"\x1b[A", {"0"}},
      {"z", {"122"}},
  };
  Lines expected;
  for (const auto& [typed, reports] : steps) {
    SCOPED_TRACE(codes(typed));
    app.type(typed);
    expected.insert(expected.end(), reports.begin(), reports.end());
    EXPECT_EQ(app.reports(), expected);
  }
  app.type("~");
  EXPECT_EQ(app.finish(), 0);
}

// ---- Output and the other terminal intrinsics

TEST(ConsoleOutput, PenFollowsTheCursor) {
  App app("tapp_keys", "conout");
  // Each byte typed is written to device 0; the pen is reported after it.
  const std::vector<std::pair<std::string, std::string>> steps = {
      {"a", "8 0"},  {"\t", "64 0"}, {"b", "72 0"},   {"\t", "128 0"}, {"\b", "120 0"},
      {"\r", "0 0"}, {"\b", "-8 0"}, {"\t", "0 0"},   {"c", "8 0"},    {"\n", "0 16"},
      {"d", "8 16"}, {"\a", "8 16"}, {"\x0c", "0 0"}, {"e", "8 0"},
  };
  Lines expected;
  for (const auto& [typed, pen] : steps) {
    SCOPED_TRACE(codes(typed));
    app.type(typed);
    expected.push_back(pen);
    EXPECT_EQ(app.reports(), expected);
  }
  app.type("~");
  EXPECT_EQ(app.finish(), 0);
  // BEL writes nothing; form feed clears and homes the cursor.
  EXPECT_EQ(body(app.pty().output()), onlcr("a\tb\t\b\r\b\tc\nd\x1b[2J\x1b[1;1He"));
}

TEST(ConsoleOutput, CursorPositionAndVisibility) {
  App app("tapp_keys", "cursor");
  EXPECT_EQ(app.finish(), 0);
  EXPECT_EQ(app.reports(), (Lines{"0 0 0", "72 64 0", "108", "104"}));
  EXPECT_EQ(body(app.pty().output()), "x\x1b[1;1H\x1b[5;10H\x1b[?25l\x1b[?25h");
}

// Nothing is buffered: every byte reaches the terminal with its own write.
TEST(ConsoleOutput, EveryByteGoesOutWithItsOwnWrite) {
  App app("tapp_keys", "bytes");
  EXPECT_EQ(app.finish(), 0);
  const std::string written =
      "\x1b[2J\x1b[1;1HMenu\t1\n!"
      "\x1b[5;4H"
      "\x1b[?25l"
      "-1234"
      "0000BEEF"
      "\r\n";
  // The application passes the bytes on with one write after counting them;
  // the cursor it left hidden is shown again at the end.
  EXPECT_EQ(body(app.pty().output()), onlcr(written) + "\x1b[?25h");
  const std::string n = std::to_string(written.size());
  EXPECT_EQ(app.reports(), (Lines{n + " " + n}));
}

// The bell is a tone, not a byte: BEL on device 0 plays what intr39 with 1,
// 2 and 1024 plays. ALSA's file plugin over a null device records the samples.
TEST(ConsoleOutput, BellSoundsTheToneAndWritesNothing) {
  const fbrt::test::TempDir temp;
  ASSERT_TRUE(temp.ok());
  const std::string& dir = temp.path();
  auto samples = [&](const std::string& scenario, std::string& terminal) {
    const std::string out = dir + "/" + scenario + ".raw";
    std::ofstream(dir + "/asound.conf")
        << "pcm.!default { type file slave.pcm { type null } file \"" << out
        << "\" format \"raw\" }\n";
    PtyProcess p({fbrt::test::app("tapp_keys"), scenario},
                 {"ALSA_CONFIG_PATH=" + dir + "/asound.conf"});
    p.wait();
    EXPECT_EQ(p.exit_code(), 0) << scenario;
    terminal = body(p.output());
    std::ifstream in(out, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  std::string bell_terminal;
  std::string tone_terminal;
  const std::string bell = samples("bell", bell_terminal);
  const std::string tone = samples("tone", tone_terminal);
  EXPECT_FALSE(tone.empty());
  EXPECT_EQ(bell, tone);
  EXPECT_EQ(bell_terminal, "");
}

TEST(Terminal, ShiftStateOnAPtyIsSix) {
  App app("tapp_keys", "mods");
  EXPECT_EQ(app.finish(), 0);
  EXPECT_EQ(app.reports(), (Lines{"6"}));
}

bool insertion_allowed() {
  std::ifstream f("/proc/sys/dev/tty/legacy_tiocsti");
  int legacy = 1;
  f >> legacy;
  return legacy != 0 || geteuid() == 0;
}

TEST(Terminal, InsertedCharacterIsReadAsTyped) {
  App app("tapp_keys", "insert");
  if (insertion_allowed()) {
    EXPECT_EQ(app.finish(), 0);
    EXPECT_EQ(app.reports(), (Lines{"120", "-1", "120"}));
  } else {
    // The kernel refuses the insertion; the intrinsic still answers.
    EXPECT_EQ(app.await(2), (Lines{"120", "0"}));
    app.type("y");
    EXPECT_EQ(app.finish(), 0);
  }
}

TEST(Terminal, ErrorReportGoesToTheTerminalWhateverTheCurrentDevice) {
  App app("tapp_keys", "error");
  EXPECT_EQ(app.finish(), 1);
  EXPECT_EQ(app.pty().output().substr(app.pty().output().find(kDoblank) + kDoblank.size()),
            onlcr("\a\r\nRUN-TIME ERROR 1: DIV BY 0\r\n\r\n"));
}

}  // namespace
