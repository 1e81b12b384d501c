// The file device and the file intrinsics, on real files in a fresh
// temporary folder.
#include <fbrt/intrinsics.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/dseg.h"
#include "core/errors.h"
#include "support/files.h"
#include "support/runstate.h"

namespace {

namespace fs = std::filesystem;
using fbrt::Addr;
using fbrt::dseg;

// What a read of device 3 returns when nothing is left. No file these tests read contains byte 26,
// so finding it in a result can only mean the end, not data.
constexpr std::int32_t kEof = 26;
// Error n is bit n - 1 of the trap mask, so error 3 is bit 2. With that bit clear, a failing call
// returns and intr22 reports 3; with it set, the call throws fbrt::Unwind.
constexpr std::int32_t kAllButError3 = ~(1 << 2);

class FileDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    fbrt::test::fresh_run_state();
    ASSERT_TRUE(temp_.ok());
  }
  // A test that closes a recorded descriptor itself must take it out of fds_ first, or a number
  // that may since have been reused is closed here.
  void TearDown() override {
    for (int fd : fds_) ::close(fd);
  }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  // The stream is a temporary, so the bytes are flushed and the file closed before put returns. An
  // existing file is replaced.
  void put(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
  }

  // Reads through a stream of its own, so bytes still waiting in the device's buffer do not show
  // up. A missing file gives an empty string.
  std::string contents(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  // The bytes as a zero-terminated text in the application's heap.
  static Addr text(const std::string& bytes) {
    // Sized in 4-byte words, with room for the final zero: 7 bytes take 2 words and fill them
    // exactly with the zero, 8 bytes take 3.
    const Addr a = intr3(static_cast<std::int32_t>(bytes.size() / 4 + 1));
    std::memcpy(fbrt::ptr(a), bytes.data(), bytes.size());
    fbrt::poke8(a + static_cast<Addr>(bytes.size()), 0);
    return a;
  }

  // intr29 on a full path; the handle is closed after the test.
  std::int32_t open(const std::string& full, std::int32_t mode) {
    const std::int32_t fd = intr29(text(full), mode);
    // A refused open gives -1 and leaves nothing to close.
    if (fd >= 0) fds_.push_back(fd);
    return fd;
  }

  // Does not stop at the end of the file: each read beyond it adds a byte 26, so tests ask for one
  // more than the file holds to see both.
  std::string read3(std::size_t n) {
    std::string got;
    for (std::size_t i = 0; i < n; ++i) got += static_cast<char>(intr7(3));
    return got;
  }

  void write3(const std::string& bytes) {
    // Unsigned, so that a byte above 127 would reach intr8 as 128 to 255 and not as a negative
    // number.
    for (unsigned char c : bytes) intr8(3, c);
  }

  // Must stay declared before dir_, which is initialised from it.
  fbrt::test::TempDir temp_;
  const std::string dir_ = temp_.path();
  std::vector<int> fds_;
};

// Each run of 26 holds every letter once and starts one letter later than the run before: index 0
// is 'a', index 26 is 'b'. Index 1024 is 'f', so a block that is repeated or misplaced does not
// compare equal.
std::string pattern(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('a' + (i * 7 + i / 26) % 26);
  return s;
}

// A 3-byte file gives its bytes and then the end-of-file character on every
// further read, in both modes; opening device 3 for input starts it again.
TEST_F(FileDevice, ThreeByteFileThenEndOfFileAndAgainAfterReopening) {
  put("three", "xyz");
  for (const std::int32_t mode : {'i', 'I'}) {
    SCOPED_TRACE(static_cast<char>(mode));
    intr24(open(path("three"), 0), mode);
    intr13(3);
    for (int pass = 0; pass < 2; ++pass) {
      EXPECT_EQ(read3(3), "xyz");
      EXPECT_EQ(dseg.lastch, 'z');
      EXPECT_EQ(intr7(3), kEof);
      EXPECT_EQ(intr7(3), kEof);
      EXPECT_EQ(dseg.lastch, kEof);
      EXPECT_EQ(dseg.charin, kEof);
      intr13(3);
    }
    EXPECT_EQ(dseg.errnum, 0);
  }
}

TEST_F(FileDevice, UnbufferedReadsFollowTheFileAndBufferedReadsTheirBlock) {
  put("grow", "ab");
  const std::int32_t in = open(path("grow"), 0);
  // Appending through a second descriptor leaves the reading handle's offset where its own reads
  // put it.
  const int out = ::open(path("grow").c_str(), O_WRONLY | O_APPEND);
  fds_.push_back(out);

  intr24(in, 'i');
  intr13(3);
  EXPECT_EQ(read3(3), std::string("ab") + char(kEof));
  ASSERT_EQ(::write(out, "c", 1), 1);
  EXPECT_EQ(intr7(3), 'c');

  // Buffered end of file lasts until the next open, even when the file grows.
  intr24(in, 'I');
  intr13(3);
  EXPECT_EQ(read3(4), std::string("abc") + char(kEof));
  ASSERT_EQ(::write(out, "d", 1), 1);
  EXPECT_EQ(intr7(3), kEof);
  intr13(3);
  EXPECT_EQ(read3(5), std::string("abcd") + char(kEof));
}

// Attaching is not enough in buffered mode: without intr13 the five bytes in the file stay out of
// reach, and no error tells of it.
TEST_F(FileDevice, BufferedReadingWithoutOpeningReportsEndOfFile) {
  put("data", "hello");
  intr24(open(path("data"), 0), 'I');
  EXPECT_EQ(intr7(3), kEof);
  EXPECT_EQ(intr7(3), kEof);
  EXPECT_EQ(dseg.errnum, 0);
}

TEST_F(FileDevice, BufferedReadsOfFilesAcrossBlockBoundaries) {
  // One byte short of a 1024-byte block, exactly one, one over, exactly two, and four with a
  // partial fifth. At exact multiples the end only shows when a refill brings nothing.
  for (const std::size_t size : {1023u, 1024u, 1025u, 2048u, 5000u}) {
    SCOPED_TRACE(size);
    const std::string data = pattern(size);
    put("big", data);
    intr24(open(path("big"), 0), 'I');
    intr13(3);
    EXPECT_EQ(read3(size), data);
    EXPECT_EQ(intr7(3), kEof);
    EXPECT_EQ(intr7(3), kEof);
  }
}

// A pipe delivers what has been written so far; every byte still arrives once
// and in order.
TEST_F(FileDevice, BufferedReadsFromAPipeAfterShortRefills) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  fds_.push_back(p[0]);
  fds_.push_back(p[1]);
  intr24(p[0], 'I');
  // A pipe cannot be rewound; the errnum check at the end shows that intr13 raises no error over
  // it.
  intr13(3);
  std::string sent, got;
  // Each chunk is read back completely but no further: while the typing end is open, reading an
  // empty pipe would block.
  for (const std::string chunk : {"abc", "defghij", "k", "lmnopqrstuvwxyz"}) {
    ASSERT_EQ(::write(p[1], chunk.data(), chunk.size()), static_cast<ssize_t>(chunk.size()));
    sent += chunk;
    while (got.size() < sent.size()) got += static_cast<char>(intr7(3));
  }
  EXPECT_EQ(got, sent);
  ::close(p[1]);
  // p[1] was recorded last and has just been closed, so TearDown must not close it again.
  fds_.pop_back();
  EXPECT_EQ(intr7(3), kEof);
  EXPECT_EQ(dseg.errnum, 0);
}

TEST_F(FileDevice, BufferedWritesGoOutAsOneBlockAndTheRestAtClose) {
  const std::string data = pattern(1500);
  intr24(open(path("out"), 1), 'O');
  intr14(3);
  write3(data.substr(0, 1023));
  EXPECT_EQ(fs::file_size(path("out")), 0u);
  // The 1024th character fills the block and sends it; the 476 after it wait for the close.
  write3(data.substr(1023, 1));
  EXPECT_EQ(contents("out"), data.substr(0, 1024));
  write3(data.substr(1024));
  EXPECT_EQ(fs::file_size(path("out")), 1024u);
  intr15(3);
  EXPECT_EQ(contents("out"), data);
  // Closing again has nothing left to write.
  intr15(3);
  EXPECT_EQ(contents("out"), data);
  EXPECT_EQ(dseg.errnum, 0);
}

TEST_F(FileDevice, BufferedWritesWithoutOpeningAreDroppedSilently) {
  intr24(open(path("out"), 1), 'O');
  write3("dropped");
  intr15(3);
  EXPECT_EQ(fs::file_size(path("out")), 0u);
  intr14(3);
  write3("kept");
  intr15(3);
  EXPECT_EQ(contents("out"), "kept");
  // Dropped before any system call, so even a handle that takes no writes
  // raises nothing.
  intr24(open(path("out"), 0), 'O');
  // The intr14 above may have left a block size behind, and with one the character would be stored
  // instead of dropped.
  dseg.outbufsiz = 0;
  write3("x");
  EXPECT_EQ(dseg.errnum, 0);
}

TEST_F(FileDevice, OpeningForOutputDropsWaitingBytesAndOverwritesFromTheStart) {
  intr24(open(path("out"), 1), 'O');
  intr14(3);
  write3("lost");
  intr14(3);
  write3("ab");
  intr15(3);
  EXPECT_EQ(contents("out"), "ab");

  // Unbuffered: the file is rewound, not truncated.
  put("old", "hello");
  // Mode 1 empties an existing file, so "hello" is written anew before the rewind is tried.
  intr24(open(path("old"), 1), 'o');
  intr14(3);
  write3("hello");
  intr14(3);
  write3("J");
  EXPECT_EQ(contents("old"), "Jello");
  EXPECT_EQ(dseg.errnum, 0);
}

TEST_F(FileDevice, OpenModes) {
  intr17(kAllButError3);
  put("exists", "old contents");
  // A fixed umask makes the 0644 below independent of the environment; under 077 the file would
  // get 0600. It is restored before any check can leave the test.
  const mode_t before = umask(022);
  const std::int32_t fd = open(path("new"), 1);
  umask(before);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(fs::status(path("new")).permissions(), fs::perms(0644));
  EXPECT_GE(open(path("exists"), 1), 0);
  EXPECT_EQ(fs::file_size(path("exists")), 0u);
  EXPECT_EQ(intr22(), 0);

  struct Bad {
    const char* name;
    std::int32_t mode;
  };
  // Reading does not create a file, modes other than 0 and 1 are refused even for a file that
  // exists, and mode 1 creates the file but not its folder.
  for (const Bad& b : {Bad{"missing", 0}, Bad{"exists", 2}, Bad{"exists", -1}, Bad{"nodir/x", 1}}) {
    SCOPED_TRACE(b.name);
    EXPECT_EQ(open(path(b.name), b.mode), -1);
    EXPECT_EQ(intr22(), 3);
  }
  EXPECT_FALSE(fs::exists(path("missing")));

  // A handle opened for reading refuses writes.
  intr24(open(path("exists"), 0), 'o');
  intr8(3, 'x');
  EXPECT_EQ(intr22(), 3);
}

// No intr17 here: in a fresh run state error 3 is trapped.
TEST_F(FileDevice, OpenFailureAbortsWhenTrapped) {
  EXPECT_THROW(open(path("missing"), 0), fbrt::Unwind);
  EXPECT_EQ(dseg.errnum, 3);
}

// Which file a name opens: each case creates one file in the empty folder.
TEST_F(FileDevice, NamesStopAtTheFirstSeparatorOrMarkedCharacter) {
  intr17(kAllButError3);
  const std::string d = dir_ + "/";
  struct Case {
    std::string name;
    const char* created;  // nullptr: refused
  };
  // Leading spaces are skipped, then the name runs to the first space, control character, comma or
  // 0x7F. A byte with the high bit set also ends it, and its low seven bits are judged the same
  // way: 'd' | 0x80 still adds the 'd', while 0xA0 (space) and 0xFF (0x7F) add nothing. A
  // separator in front leaves an empty name, which is refused.
  const Case cases[] = {
      {d + "plain", "plain"},
      {"   " + d + "spaced", "spaced"},
      {d + "packe" + char('d' | 0x80) + "junk", "packed"},
      {d + "two words", "two"},
      {d + "a,b", "a"},
      {d + "tab\tx", "tab"},
      {d + "del\x7fx", "del"},
      {d + "hi" + char(' ' | 0x80) + "x", "hi"},
      {d + "ff\xffx", "ff"},
      {d + "~!#$%&'()*+-.:;<=>?@[]^_`{|}", "~!#$%&'()*+-.:;<=>?@[]^_`{|}"},
      {"\t" + d + "x", nullptr},
      {std::string(1, char(' ' | 0x80)) + d + "x", nullptr},
      {"   ", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::int32_t fd = open(c.name, 1);
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(dir_)) files.push_back(e.path().filename());
    if (c.created) {
      EXPECT_GE(fd, 0);
      EXPECT_EQ(intr22(), 0);
      EXPECT_EQ(files, std::vector<std::string>{c.created});
    } else {
      EXPECT_EQ(fd, -1);
      EXPECT_EQ(intr22(), 3);
      EXPECT_TRUE(files.empty());
    }
    // The next case expects to find only its own file.
    for (const auto& f : files) fs::remove(d + f);
  }
}

TEST_F(FileDevice, NamesOf255CharactersFitAnd256DoNot) {
  intr17(kAllButError3);
  const std::string d = dir_ + "/";
  for (const bool packed : {false, true}) {
    for (const std::size_t length : {255u, 256u}) {
      SCOPED_TRACE(std::to_string(length) + (packed ? " packed" : ""));
      // The length counts the whole path. The last component stays below 255, so the kernel would
      // accept the 256-character path too, and the refusal comes from the name handling.
      std::string name = d + std::string(length - d.size(), 'n');
      const std::string plain = name;
      // The marked character counts as one and is stored without its mark, so the limit is the
      // same.
      if (packed) name.back() = static_cast<char>(name.back() | 0x80);
      const std::int32_t fd = open(name, 1);
      if (length == 255) {
        EXPECT_GE(fd, 0);
        EXPECT_EQ(intr22(), 0);
        EXPECT_TRUE(fs::exists(plain));
        fs::remove(plain);
      } else {
        EXPECT_EQ(fd, -1);
        EXPECT_EQ(intr22(), 3);
        EXPECT_TRUE(fs::is_empty(dir_));
      }
    }
  }
}

TEST_F(FileDevice, AttachRefusesOtherModeCharacters) {
  intr17(kAllButError3);
  // The numbers need not be open descriptors, as only the recorded fields are compared.
  intr24(5, 'I');
  intr24(6, 'o');
  // 'I' + 256 would pass if only the low byte were compared, and 'O' | 0x80 if the high bit were
  // stripped as it is in names.
  for (const std::int32_t mode : {0, int{'x'}, 'I' + 256, 'o' - 1, 'O' | 0x80, -1}) {
    SCOPED_TRACE(mode);
    intr24(9, mode);
    EXPECT_EQ(intr22(), 3);
    EXPECT_EQ(dseg.infd, 5);
    EXPECT_EQ(dseg.inbufflg, 'I');
    EXPECT_EQ(dseg.outfd, 6);
    EXPECT_EQ(dseg.outbufflg, 'o');
  }
}

// /dev/full takes no byte: every write fails.
TEST_F(FileDevice, WritesToAFullDeviceRaiseError3) {
  intr17(kAllButError3);
  const std::int32_t fd = open("/dev/full", 1);
  ASSERT_GE(fd, 0);

  intr24(fd, 'o');
  intr8(3, 'x');
  EXPECT_EQ(intr22(), 3);

  intr24(fd, 'O');
  intr14(3);
  // Buffered, the failure appears only when the 1024th character sends the block.
  write3(pattern(1023));
  EXPECT_EQ(intr22(), 0);
  write3("x");
  EXPECT_EQ(intr22(), 3);
  // A full block that fails to go out is discarded.
  EXPECT_EQ(dseg.outinx, 0);

  write3("abc");
  intr15(3);
  EXPECT_EQ(intr22(), 3);
  // A failed close, by contrast, keeps its bytes and their count, so a later close can try again.
  EXPECT_EQ(dseg.outinx, 3);
  EXPECT_EQ(std::memcmp(fbrt::statics.outbuf, "abc", 3), 0);

  // Once the handle writes a file, the waiting bytes get there.
  intr24(open(path("out"), 1), 'O');
  // No intr14 before this, since that would drop the waiting bytes.
  intr15(3);
  EXPECT_EQ(intr22(), 0);
  EXPECT_EQ(contents("out"), "abc");
}

TEST_F(FileDevice, ShortWriteAbortsWhenTrapped) {
  intr24(open("/dev/full", 1), 'o');
  EXPECT_THROW(intr8(3, 'x'), fbrt::Unwind);
  EXPECT_EQ(dseg.errnum, 3);
}

// A close whose write is cut short by the file-size limit: the bytes that
// went out are not written a second time by the next close.
TEST_F(FileDevice, CloseAfterAPartialWriteWritesOnlyTheRest) {
  intr17(kAllButError3);
  const std::string data = pattern(500);
  intr24(open(path("out"), 1), 'O');
  intr14(3);
  write3(data);

  struct rlimit saved {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  struct rlimit small = saved;
  // Of the 500 waiting bytes the kernel takes 300 and refuses the rest.
  small.rlim_cur = 300;
  // By default SIGXFSZ ends the process; ignored, it lets the write fail with an error instead.
  const auto old_handler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  intr15(3);
  // The limit holds for the whole process, so it is lifted before the checks.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, old_handler);

  EXPECT_EQ(intr22(), 3);
  EXPECT_EQ(contents("out"), data.substr(0, 300));
  // Only the last 200 bytes go out now; writing all 500 again would leave 800 in the file.
  intr15(3);
  EXPECT_EQ(intr22(), 0);
  EXPECT_EQ(contents("out"), data);
}

// Reads that the kernel refuses: a handle open for writing only, and a
// directory. Each read gives the end-of-file character and raises error 3,
// and the next read asks the kernel again.
TEST_F(FileDevice, FailingReadsGiveEndOfFileAndError3) {
  intr17(kAllButError3);
  const std::int32_t write_only = open(path("w"), 1);
  // Opening a directory for reading succeeds; it is the read that fails.
  const std::int32_t directory = open(dir_, 0);
  ASSERT_GE(write_only, 0);
  ASSERT_GE(directory, 0);
  for (const std::int32_t fd : {write_only, directory}) {
    for (const std::int32_t mode : {'i', 'I'}) {
      SCOPED_TRACE(std::to_string(fd) + static_cast<char>(mode));
      intr24(fd, mode);
      intr13(3);
      for (int i = 0; i < 2; ++i) {
        // Cleared so that the check below sees a value stored by this read, not by the one before.
        dseg.lastch = 0;
        EXPECT_EQ(intr7(3), kEof);
        EXPECT_EQ(intr22(), 3);
        EXPECT_EQ(dseg.lastch, kEof);
        EXPECT_EQ(dseg.charin, kEof);
      }
    }
  }
}

TEST_F(FileDevice, CloseHandle) {
  intr17(kAllButError3);
  // Calls intr29 directly, because open() would record the handle and TearDown would close it a
  // second time.
  const int fd = intr29(text(path("x")), 1);
  ASSERT_GE(fd, 0);
  intr24(fd, 'o');
  intr32(fd);
  EXPECT_EQ(intr22(), 0);
  EXPECT_EQ(fcntl(fd, F_GETFD), -1);
  // The closed handle stays attached.
  EXPECT_EQ(dseg.outfd, fd);
  intr32(fd);
  EXPECT_EQ(intr22(), 3);
  intr32(-1);
  EXPECT_EQ(intr22(), 3);
}

// Nothing attached: both sides use descriptor 0.
TEST_F(FileDevice, BeforeAnyAttachBothSidesUseDescriptor0) {
  const int saved = dup(0);
  ASSERT_GE(saved, 0);
  put("zero", "in");
  const int fd = ::open(path("zero").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  // Reading and writing share one file offset: the reads stop at 2, so "OUT" lands behind "in".
  dup2(fd, 0);
  ::close(fd);
  const std::string got = read3(3);
  write3("OUT");
  // Standard input is put back before the checks, and nothing in between can leave the test early.
  dup2(saved, 0);
  ::close(saved);
  EXPECT_EQ(got, std::string("in") + char(kEof));
  EXPECT_EQ(contents("zero"), "inOUT");
  EXPECT_EQ(dseg.errnum, 0);
}

}  // namespace
