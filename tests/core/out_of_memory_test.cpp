// Intrinsics when the library's own memory runs out: operator new of this
// test program refuses while a Refusing is alive. A system block is then
// refused as error 2 and nothing else changes; giving one back and playing a
// sound file need no memory at all.
#include <fbrt/intrinsics.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "support/children.h"
#include "support/files.h"
#include "support/runstate.h"

namespace {

std::atomic<bool> refuse_new{false};

// Only the calls under test run while it lives: the test's own checks come
// after it, since a failing check needs memory to say so.
struct Refusing {
  Refusing() { refuse_new.store(true); }
  ~Refusing() { refuse_new.store(false); }
  Refusing(const Refusing&) = delete;
  Refusing& operator=(const Refusing&) = delete;
};

}  // namespace

void* operator new(std::size_t bytes) {
  if (!refuse_new.load()) {
    if (void* p = std::malloc(bytes == 0 ? 1 : bytes)) return p;
  }
  throw std::bad_alloc();
}
// The forms that return null instead of throwing refuse alike; every form
// takes its memory from malloc, so that any delete may give it back.
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
  return refuse_new.load() ? nullptr : std::malloc(bytes == 0 ? 1 : bytes);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

using fbrt::Addr;

class OutOfMemory : public testing::Test {
 protected:
  void SetUp() override {
    fbrt::test::fresh_run_state();
    intr17(0);  // errors return their fallback instead of aborting
  }
};

TEST_F(OutOfMemory, ASystemBlockIsRefusedAsError2AndTheBlocksStayAsTheyWere) {
  const Addr a = intr73(64);
  const Addr b = intr73(64);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  Addr refused_new = 1, refused_reuse = 1;
  bool threw = false;
  try {
    const Refusing no_memory;
    refused_new = intr73(64);
    intr74(a);  // giving back takes no memory
    refused_reuse = intr73(64);
  } catch (...) {
    threw = true;
  }
  ASSERT_FALSE(threw) << "an allocation failure left intr73 or intr74";
  EXPECT_EQ(refused_new, 0u);
  EXPECT_EQ(refused_reuse, 0u);
  EXPECT_EQ(intr22(), 2);
  // Once memory is there again, the block given back is handed out again.
  EXPECT_EQ(intr73(64), a);
  intr74(a);
  intr74(b);
}

TEST_F(OutOfMemory, PlayingASoundFileNeedsNoMemory) {
  if (!fbrt::test::forked_children_run()) GTEST_SKIP() << "child processes do not run here";
  // No player on PATH: the child the intrinsic starts ends at once.
  const fbrt::test::TempDir empty;
  const char* path = std::getenv("PATH");
  const std::string old_path = path ? path : "";
  setenv("PATH", empty.path().c_str(), 1);
  // Longer than any string the C++ library keeps without allocating.
  static const char kName[] = "/a/sound/file/with/a/name/of/some/length.wav";
  const Addr name = intr3(sizeof kName);
  std::memcpy(fbrt::ptr<char>(name), kName, sizeof kName);
  Addr result = 0;
  bool threw = false;
  try {
    const Refusing no_memory;
    result = intr103(name);
  } catch (...) {
    threw = true;
  }
  setenv("PATH", old_path.c_str(), 1);
  EXPECT_FALSE(threw) << "an allocation failure left intr103";
  EXPECT_EQ(result, name);
}

}  // namespace
