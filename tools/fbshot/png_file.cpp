#include "png_file.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/shared_folder.h"

namespace fbshot {

namespace {

using fbrt::shared_folder::Guard;

// The PNG through stdio on `fd`, which it closes; 0 or the error number,
// with libpng's own message in `message` where it has one.
int write_through(int fd, png_image& image, const std::vector<std::uint8_t>& rgb,
                  const char*& message) {
  std::FILE* f = fdopen(fd, "wb");
  if (!f) {
    const int err = errno;
    close(fd);
    return err;
  }
  errno = 0;
  const bool written = png_image_write_to_stdio(&image, f, 0, rgb.data(), 0, nullptr) != 0;
  int err = ferror(f) ? errno : 0;
  if (!written && err == 0) {
    message = image.message;
    err = EIO;
  }
  if (std::fflush(f) != 0 && err == 0) err = errno;
  if (std::fclose(f) != 0 && err == 0) err = errno;
  return err;
}

// Removes the file made at `path`, if the name still leads to it.
void remove_made(const char* path, const struct stat& made) {
  struct stat now {};
  if (lstat(path, &now) == 0 && now.st_dev == made.st_dev && now.st_ino == made.st_ino)
    unlink(path);
}

}  // namespace

bool write_png(const char* path, std::uint32_t width, std::uint32_t height,
               const std::vector<std::uint8_t>& rgb) {
  bool created = false;
  const int fd = fbrt::shared_folder::open(path, O_WRONLY | O_CREAT | O_NOCTTY, 0666,
                                           Guard::where_shared, &created);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) {
    const int err = errno;
    char why[256];
    if (!fbrt::shared_folder::say_refused(path, err, Guard::where_shared, why, sizeof why))
      std::snprintf(why, sizeof why, "%s", std::strerror(err));
    std::fprintf(stderr, "fbshot: %s: %s\n", path, why);
    if (fd >= 0) close(fd);
    return false;
  }
  // A file that was there is written over from its start; anything else (a
  // device, a FIFO) takes the bytes as they come.
  if (!created && S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0) {
    std::fprintf(stderr, "fbshot: %s: %s\n", path, std::strerror(errno));
    close(fd);
    return false;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_RGB;
  const char* message = nullptr;
  const int err = write_through(fd, image, rgb, message);
  if (err == 0) return true;
  std::fprintf(stderr, "fbshot: %s: %s\n", path, message ? message : std::strerror(err));
  if (created) remove_made(path, st);
  return false;
}

}  // namespace fbshot
