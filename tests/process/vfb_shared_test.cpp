// A virtual framebuffer named in a folder that other users may write into
// (FRAMEBUFFER=/tmp/NAME): a link or a file another user put at the name,
// or at NAME.last, is refused with a line that says what was found, and
// left as it is, whatever the kernel's protected_symlinks and
// protected_regular settings. The other user is uid 65534, which the test
// (as root) gives the files it plants.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/files.h"
#include "support/pty.h"
#include "support/screen_files.h"

namespace {

using fbrt::test::Finished;

constexpr uid_t kOther = 65534;

struct Found {
  bool there = false;
  bool link = false;
  off_t size = 0;
  uid_t owner = 0;
};

Found found(const std::string& path) {
  struct stat st {};
  Found f;
  if (lstat(path.c_str(), &st) != 0) return f;
  return {true, S_ISLNK(st.st_mode), st.st_size, st.st_uid};
}

// A file of the other user's, writable by everyone, as a careless or
// hostile user leaves one.
void plant_file(const std::string& path, const std::string& bytes) {
  fbrt::test::put(path, bytes);
  ASSERT_EQ(chown(path.c_str(), kOther, kOther), 0);
  ASSERT_EQ(chmod(path.c_str(), 0666), 0);
}

void plant_link(const std::string& path, const std::string& to) {
  ASSERT_EQ(symlink(to.c_str(), path.c_str()), 0);
  ASSERT_EQ(lchown(path.c_str(), kOther, kOther), 0);
}

enum class Planted { link_to_their_file, link_to_nothing, their_file };

class VfbShared : public testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
    runtime_dir_ = screen_.beside("run");
    ASSERT_EQ(mkdir(runtime_dir_.c_str(), 0700), 0);
  }
  // A folder of the test's own that everyone may write into, as /tmp.
  std::string shared(mode_t mode = 01777) {
    const std::string dir = screen_.beside("shared" + std::to_string(serial_++));
    EXPECT_EQ(mkdir(dir.c_str(), 0700), 0);
    EXPECT_EQ(chmod(dir.c_str(), mode), 0);
    return dir;
  }
  Finished run(const std::string& framebuffer) {
    return fbrt::test::run_to_end(
        {fbrt::test::app("tapp_fb"), "palette"},
        {"FRAMEBUFFER=" + framebuffer, "XDG_RUNTIME_DIR=" + runtime_dir_});
  }
  std::string fallback() const { return runtime_dir_ + "/fbrt-fb0"; }
  // Plants at `path` what another user put there; returns the path that
  // must stay as it was (the link's target, or the file).
  std::string plant(Planted what, const std::string& path) {
    const std::string target = screen_.beside("theirs" + std::to_string(serial_++));
    switch (what) {
      case Planted::link_to_their_file:
        plant_file(target, "");
        plant_link(path, target);
        return target;
      case Planted::link_to_nothing:
        plant_link(path, target);
        return target;
      case Planted::their_file:
        plant_file(path, "");
        return path;
    }
    return path;
  }

  fbrt::test::ScreenFiles screen_{"vfbshared"};
  std::string runtime_dir_;
  int serial_ = 0;
};

TEST_F(VfbShared, ALinkOrAnotherUsersFileAtTheNameIsRefusedAndLeftAsItIs) {
  struct Case {
    const char* what;
    mode_t folder;
    Planted planted;
    const char* said;
  };
  const char* link_said =
      "is a symbolic link in a folder that other users may write into, which is not followed "
      "there (it was left as it is)";
  const char* file_said =
      "belongs to user 65534, not to this user, in a folder that other users may write into (it "
      "was left as it is)";
  const Case cases[] = {
      {"a link to the other user's empty file", 01777, Planted::link_to_their_file, link_said},
      {"a link to a name not there yet", 01777, Planted::link_to_nothing, link_said},
      {"a link in a folder that is not sticky", 0777, Planted::link_to_their_file, link_said},
      {"the other user's empty file", 01777, Planted::their_file, file_said},
      {"a folder only a group may write into", 01770, Planted::their_file, file_said},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = shared(c.folder);
    const std::string kept = plant(c.planted, dir + "/fb");
    const Found before = found(kept);
    auto p = run(dir + "/fb");
    EXPECT_EQ(p.exit_code, 0) << p.errors;
    EXPECT_NE(p.errors.find("fbrt: The framebuffer " + dir + "/fb " + c.said), std::string::npos)
        << p.errors;
    EXPECT_NE(p.errors.find("drawn into the virtual framebuffer " + fallback()), std::string::npos)
        << p.errors;
    const Found after = found(kept);
    EXPECT_EQ(after.there, before.there);
    EXPECT_EQ(after.size, before.size);
    EXPECT_EQ(after.owner, before.owner);
    EXPECT_TRUE(found(dir + "/fb").link || found(dir + "/fb").owner == kOther);
    unlink(fallback().c_str());
    unlink((fallback() + ".last").c_str());
  }
}

// In a folder of this user's own a link is the user's, and followed.
TEST_F(VfbShared, ALinkInAFolderOfTheUsersOwnIsFollowed) {
  const std::string target = screen_.beside("target");
  const std::string link = screen_.beside("link");
  ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
  auto p = run(link);
  EXPECT_EQ(p.exit_code, 0) << p.errors;
  EXPECT_EQ(p.errors, "");
  EXPECT_GT(found(target).size, 0);
}

TEST_F(VfbShared, TheLastPictureGoesIntoNoFileOrLinkOfAnotherUser) {
  struct Case {
    const char* what;
    Planted planted;
    const char* said;
  };
  const Case cases[] = {
      {"the other user's empty file", Planted::their_file,
       "belongs to user 65534, not to this user, in a folder that other users may write into"},
      {"a link to the other user's file", Planted::link_to_their_file,
       "is a symbolic link in a folder that other users may write into"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = shared();
    const std::string kept = plant(c.planted, dir + "/fb.last");
    auto p = run(dir + "/fb");
    EXPECT_EQ(p.exit_code, 0) << p.errors;
    EXPECT_EQ(found(kept).size, 0);
    EXPECT_EQ(found(kept).owner, kOther);
    EXPECT_NE(p.errors.find("fbrt: the last picture of " + dir + "/fb was not kept: " + dir +
                            "/fb.last " + c.said),
              std::string::npos)
        << p.errors;
    // The device file itself is this user's own, made by the run.
    EXPECT_EQ(found(dir + "/fb").owner, geteuid());
  }
}

}  // namespace
