// The password file: only a regular file of this user that nobody else may
// read or write is taken, and nothing said about a refused one shows what
// it holds.
#include "password_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/files.h"

namespace {

// The tests search the messages for this word, so it must be one that no message or path holds by
// chance.
constexpr const char* kSecret = "s3cret-word";

TEST(PasswordFile, OnlyTheOwnersAloneIsTaken) {
  const fbrt::test::TempDir dir;
  struct Case {
    mode_t mode;
    std::string content;
    bool taken;
    std::string password;
  };
  // The password is the first line without its \n or \r\n, and an empty one is refused even at
  // 0600. The four rows between each add one group or other bit to 0600.
  const Case cases[] = {
      {0600, std::string(kSecret) + "\nsecond line\n", true, kSecret},
      {0400, std::string(kSecret) + "\r\n", true, kSecret},
      {0640, kSecret, false, ""},
      {0604, kSecret, false, ""},
      {0620, kSecret, false, ""},
      {0602, kSecret, false, ""},
      {0600, "\nsecond line\n", false, ""},
      {0600, "", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " " + c.content);
    const std::string path = dir / "password";
    // The previous case's file may be 0400, which its owner cannot open for writing unless root,
    // so each case makes a new one.
    unlink(path.c_str());
    fbrt::test::put(path, c.content);
    ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    std::string password, why;
    EXPECT_EQ(fbvnc::read_password_file(path, password, why), c.taken) << why;
    if (c.taken) {
      EXPECT_EQ(password, c.password);
    }
    EXPECT_EQ(why.find(kSecret), std::string::npos) << why;
  }
}

TEST(PasswordFile, ALinkADirectoryAndAnotherUsersFileAreRefused) {
  const fbrt::test::TempDir dir;
  const std::string real = dir / "real", link = dir / "link";
  fbrt::test::put(real, kSecret);
  // With the owner's mode right, the link's refusal cannot come from its target's permissions.
  ASSERT_EQ(chmod(real.c_str(), 0600), 0);
  ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
  std::string password, why;
  EXPECT_FALSE(fbvnc::read_password_file(link, password, why));
  EXPECT_FALSE(fbvnc::read_password_file(dir.path(), password, why));
  EXPECT_FALSE(fbvnc::read_password_file(dir / "missing", password, why));
  // Only root can give a file away, and root could still read it, so this refusal has to come from
  // the owner check.
  if (geteuid() == 0) {
    ASSERT_EQ(chown(real.c_str(), 12345, 12345), 0);
    EXPECT_FALSE(fbvnc::read_password_file(real, password, why));
    EXPECT_NE(why.find("another user"), std::string::npos) << why;
  }
  EXPECT_EQ(why.find(kSecret), std::string::npos) << why;
}

}  // namespace
