// The rule of folders that other users may write into: which folders are
// such, and what an open there refuses. The other user is uid 65534, which
// the test, as root, gives the folders and files it makes.
#include "platform/shared_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "support/files.h"

namespace {

namespace sf = fbrt::shared_folder;

// Checks the rule for folders that other users may write into by building such folders with real
// modes and owners, then placing links and files of either user in them. The same paths are tried
// in a shared and in a private folder, because Guard::where_shared refuses only in the first while
// Guard::always refuses in both. A refusal is told by errno, and say_refused() turns that value
// into words. Changing owners needs root, so the fixture skips its tests for other users.
constexpr uid_t kOther = 65534;

class SharedFolder : public testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
  }
  std::string folder(mode_t mode, uid_t owner) {
    // Built in two steps: GCC 12 warns falsely (-Wrestrict) of "d" + to_string.
    std::string name = "d";
    name += std::to_string(serial_++);
    const std::string dir = temp_ / name;
    EXPECT_EQ(mkdir(dir.c_str(), 0700), 0);
    // The umask can take bits away from the mode given to mkdir, so the exact mode is set by
    // chmod. A test of 0777 would otherwise often get 0755, which is not shared.
    EXPECT_EQ(chmod(dir.c_str(), mode), 0);
    EXPECT_EQ(chown(dir.c_str(), owner, owner), 0);
    return dir;
  }
  fbrt::test::TempDir temp_;
  int serial_ = 0;
};

TEST_F(SharedFolder, AFolderIsSharedWhenAnotherUserMayWriteIntoIt) {
  const struct {
    mode_t mode;
    uid_t owner;
    bool shared;
  } cases[] = {
      {0700, 0, false},     {0755, 0, false}, {01777, 0, true},
      {0777, 0, true},      {0770, 0, true},  // its group's members
      {0755, kOther, true},                   // its owner
      {0555, kOther, true},                   // who may make it writable again
  };
  for (const auto& c : cases) {
    const std::string dir = folder(c.mode, c.owner);
    // The file "f" is never made: the answer must come from the folder's mode and owner alone.
    EXPECT_EQ(sf::others_write_into((dir + "/f").c_str()), c.shared)
        << std::oct << c.mode << " of " << std::dec << c.owner;
  }
}

TEST_F(SharedFolder, ThereALinkOrAnotherUsersFileIsRefusedAndAnOwnFileOpened) {
  const std::string shared = folder(01777, 0), own = folder(0700, 0);
  const std::string target = temp_ / "target";
  fbrt::test::put(target, "keep");
  for (const std::string& dir : {shared, own}) {
    const bool is_shared = dir == shared;
    SCOPED_TRACE(is_shared ? "shared" : "own");
    // One link, one file of the other user and one of this user, the same in both folders, so that
    // a different result can come only from the folder.
    const std::string link = dir + "/link", theirs = dir + "/theirs", mine = dir + "/mine";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    fbrt::test::put(theirs, "theirs");
    ASSERT_EQ(chown(theirs.c_str(), kOther, kOther), 0);
    fbrt::test::put(mine, "mine");

    errno = 0;
    int fd = sf::open(link.c_str(), O_RDWR, 0, sf::Guard::where_shared);
    EXPECT_EQ(fd >= 0, !is_shared);
    if (is_shared) {
      EXPECT_EQ(errno, sf::kLink);
    }
    if (fd >= 0) close(fd);
    fd = sf::open(theirs.c_str(), O_RDWR, 0, sf::Guard::where_shared);
    EXPECT_EQ(fd >= 0, !is_shared);
    if (is_shared) {
      EXPECT_EQ(errno, sf::kOthers);
    }
    if (fd >= 0) close(fd);
    fd = sf::open(mine.c_str(), O_RDWR, 0, sf::Guard::where_shared);
    EXPECT_GE(fd, 0);
    if (fd >= 0) close(fd);
    // The per-user file is refused there wherever it lies.
    EXPECT_EQ(sf::open(link.c_str(), O_RDWR, 0, sf::Guard::always), -1);
    EXPECT_EQ(sf::open(theirs.c_str(), O_RDWR, 0, sf::Guard::always), -1);

    struct stat st {};
    // Unlike open, look succeeds on a link in a shared folder and describes the link itself; in
    // the private folder it follows the link and describes the target. A caller that must not
    // follow links has to test S_ISLNK. Another user's file in the shared folder makes it fail.
    EXPECT_EQ(sf::look(link.c_str(), sf::Guard::where_shared, st), 0);
    EXPECT_EQ(S_ISLNK(st.st_mode), is_shared);
    EXPECT_EQ(sf::look(theirs.c_str(), sf::Guard::where_shared, st) == 0, !is_shared);
  }
  EXPECT_EQ(fbrt::test::contents(target), "keep");
}

TEST_F(SharedFolder, AFileIsMadeOnlyWhereNothingIsAndTheOpenSaysSo) {
  const std::string shared = folder(01777, 0);
  const std::string link = shared + "/link", made = shared + "/made";
  const std::string nowhere = temp_ / "nowhere";
  ASSERT_EQ(symlink(nowhere.c_str(), link.c_str()), 0);
  // The link points to a name that does not exist, where a plain O_CREAT open would make the file.
  // The flag starts as true, so the check below proves that a refused open sets it to false.
  bool created = true;
  EXPECT_EQ(sf::open(link.c_str(), O_WRONLY | O_CREAT, 0600, sf::Guard::where_shared, &created),
            -1);
  EXPECT_EQ(errno, sf::kLink);
  EXPECT_FALSE(created);
  EXPECT_NE(access(nowhere.c_str(), F_OK), 0);
  int fd = sf::open(made.c_str(), O_WRONLY | O_CREAT, 0600, sf::Guard::where_shared, &created);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(created);
  close(fd);
  // Same call and flags as before, but now the file exists and belongs to this user: it is opened,
  // and the flag goes back to false.
  fd = sf::open(made.c_str(), O_WRONLY | O_CREAT, 0600, sf::Guard::where_shared, &created);
  ASSERT_GE(fd, 0);
  EXPECT_FALSE(created);
  close(fd);
}

// A path whose folder is not there fails as open(2) fails it, and makes
// nothing anywhere else (its last component in the working folder, say).
TEST_F(SharedFolder, APathInAFolderThatIsNotThereFails) {
  char here[4096];
  ASSERT_NE(getcwd(here, sizeof here), nullptr);
  // The working folder becomes the empty temporary one, so that an "fb" made there by mistake is
  // found by the access check below.
  ASSERT_EQ(chdir(temp_.path().c_str()), 0);
  const std::string missing = temp_ / "missing/fb";
  for (const sf::Guard guard : {sf::Guard::where_shared, sf::Guard::always}) {
    errno = 0;
    EXPECT_EQ(sf::open(missing.c_str(), O_RDWR | O_CREAT, 0600, guard), -1);
    EXPECT_EQ(errno, ENOENT);
    struct stat st {};
    EXPECT_EQ(sf::look(missing.c_str(), guard, st), -1);
    EXPECT_EQ(errno, ENOENT);
  }
  EXPECT_NE(access("fb", F_OK), 0);
  // The working folder belongs to the whole process, so it is put back for the tests that follow.
  ASSERT_EQ(chdir(here), 0);
}

TEST_F(SharedFolder, WhatWasFoundIsSaid) {
  const std::string shared = folder(01777, 0);
  const std::string link = shared + "/link", theirs = shared + "/theirs";
  ASSERT_EQ(symlink("/nowhere", link.c_str()), 0);
  fbrt::test::put(theirs, "");
  ASSERT_EQ(chown(theirs.c_str(), kOther, kOther), 0);
  char why[256];
  // Nothing is opened here: the caller passes the errno value in. The file must still exist for
  // the second message, which names its owner, 65534.
  ASSERT_TRUE(sf::say_refused(link.c_str(), sf::kLink, sf::Guard::where_shared, why, sizeof why));
  EXPECT_STREQ(why,
               "is a symbolic link in a folder that other users may write into, which is not "
               "followed there (it was left as it is)");
  ASSERT_TRUE(
      sf::say_refused(theirs.c_str(), sf::kOthers, sf::Guard::where_shared, why, sizeof why));
  EXPECT_STREQ(why,
               "belongs to user 65534, not to this user, in a folder that other users may write "
               "into (it was left as it is)");
  // Another failure is not the rule's to say.
  EXPECT_FALSE(sf::say_refused(theirs.c_str(), ENOENT, sf::Guard::where_shared, why, sizeof why));
}

}  // namespace
