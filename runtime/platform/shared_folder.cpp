#include "platform/shared_folder.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/eintr.h"

namespace fbrt::shared_folder {

namespace {

// A path split into its folder, opened, and its last component. The folder
// is opened once and the file named relative to it, so that the folder
// looked at is the one the file is opened in, even if a link on the way is
// changed meanwhile. A path with no last component (one that ends in "/",
// which names a folder) is named as it is.
class Split {
 public:
  explicit Split(const char* path) : name_(path) {
    const std::size_t n = std::strlen(path);
    if (n == 0 || n >= sizeof folder_) return;
    const char* slash = std::strrchr(path, '/');
    if (slash && slash[1] == 0) return;
    name_ = slash ? slash + 1 : path;
    if (!slash) {
      std::memcpy(folder_, ".", 2);
    } else {
      const std::size_t length = slash == path ? 1 : static_cast<std::size_t>(slash - path);
      std::memcpy(folder_, path, length);
      folder_[length] = 0;
    }
    dir_ = again_on_eintr([&] { return ::open(folder_, O_PATH | O_DIRECTORY | O_CLOEXEC); });
    // A folder that cannot be opened: the path fails as open(2) fails it.
    if (dir_ < 0) name_ = path;
  }
  ~Split() {
    if (dir_ >= 0) close(dir_);
  }
  Split(const Split&) = delete;
  Split& operator=(const Split&) = delete;

  // What to name the file by: relative to its folder, where that is open.
  int dir() const { return dir_ >= 0 ? dir_ : AT_FDCWD; }
  const char* name() const { return name_; }

  bool shared() const {
    struct stat st {};
    if (dir_ < 0 || fstat(dir_, &st) != 0) return false;
    if (st.st_mode & (S_IWGRP | S_IWOTH)) return true;
    return st.st_uid != geteuid() && st.st_uid != 0;
  }

 private:
  char folder_[PATH_MAX] = {};
  const char* name_;
  int dir_ = -1;
};

bool guarded(const Split& s, Guard guard) { return guard == Guard::always || s.shared(); }

int refuse(int fd, int err) {
  close(fd);
  errno = err;
  return -1;
}

}  // namespace

bool others_write_into(const char* path) { return Split(path).shared(); }

int open(const char* path, int flags, mode_t mode, Guard guard, bool* created) {
  if (created) *created = false;
  const Split s(path);
  const bool strict = guarded(s, guard);
  const int dir = s.dir();
  const char* name = s.name();
  const int base = (flags | O_CLOEXEC | (strict ? O_NOFOLLOW : 0)) & ~(O_CREAT | O_EXCL);
  // Made now, or there already: O_EXCL tells which (and never follows a
  // link). A file removed between the two is looked for again.
  for (int tries = 0;; ++tries) {
    if (flags & O_CREAT) {
      const int fd =
          again_on_eintr([&] { return openat(dir, name, base | O_CREAT | O_EXCL, mode); });
      if (fd >= 0) {
        if (created) *created = true;
        return fd;
      }
      if (errno != EEXIST || (flags & O_EXCL)) return -1;
    }
    int fd = again_on_eintr([&] { return openat(dir, name, base, mode); });
    if (fd < 0 && errno == ENOENT && (flags & O_CREAT)) {
      // Where links are followed, a link to a name not there yet: the file
      // is made where it points, as open(2) makes it.
      if (!strict) fd = again_on_eintr([&] { return openat(dir, name, base | O_CREAT, mode); });
      if (strict && tries < 3) continue;
    }
    if (fd < 0 || !strict) return fd;
    struct stat st {};
    if (fstat(fd, &st) != 0) return refuse(fd, errno);
    return st.st_uid == geteuid() ? fd : refuse(fd, kOthers);
  }
}

int look(const char* path, Guard guard, struct stat& st) {
  const Split s(path);
  if (!guarded(s, guard)) return stat(path, &st);
  if (fstatat(s.dir(), s.name(), &st, AT_SYMLINK_NOFOLLOW) != 0) return -1;
  if (S_ISLNK(st.st_mode) || st.st_uid == geteuid()) return 0;
  errno = kOthers;
  return -1;
}

bool say_refused(const char* path, int err, Guard guard, char* why, std::size_t why_bytes) {
  if (err != kLink && err != kOthers) return false;
  const Split s(path);
  struct stat st {};
  if (!guarded(s, guard) || fstatat(s.dir(), s.name(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  const char* where = s.shared() ? " in a folder that other users may write into" : "";
  if (err == kLink && S_ISLNK(st.st_mode)) {
    std::snprintf(why, why_bytes,
                  "is a symbolic link%s, which is not followed there (it was left as it is)",
                  where);
    return true;
  }
  if (err == kOthers && st.st_uid != geteuid()) {
    std::snprintf(why, why_bytes, "belongs to user %u, not to this user%s%s (it was left as it is)",
                  static_cast<unsigned>(st.st_uid), where[0] ? "," : "", where);
    return true;
  }
  return false;
}

}  // namespace fbrt::shared_folder
