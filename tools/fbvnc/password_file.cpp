#include "password_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace fbvnc {

namespace {

struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

std::string mode_text(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

}  // namespace

bool read_password_file(const std::string& path, std::string& password, std::string& why) {
  Fd f;
  // Not following a link: the file checked is the file read. Not blocking,
  // so that a FIFO put in its place cannot hold the start up.
  f.fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (f.fd < 0) return why = std::strerror(errno), false;
  struct stat st {};
  if (fstat(f.fd, &st) != 0) return why = std::strerror(errno), false;
  if (!S_ISREG(st.st_mode)) return why = "not a regular file", false;
  if (st.st_uid != geteuid())
    return why = "it belongs to another user (uid " + std::to_string(st.st_uid) + ")", false;
  if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0)
    return why = "others may read or write it (mode " + mode_text(st.st_mode) +
                 "); make it yours alone with chmod 600 " + path,
           false;
  std::string text(4096, '\0');
  ssize_t n = 0;
  do n = read(f.fd, text.data(), text.size());
  while (n < 0 && errno == EINTR);
  if (n < 0) return why = std::strerror(errno), false;
  text.resize(static_cast<std::size_t>(n));
  const std::size_t end = text.find_first_of("\r\n");
  password = text.substr(0, end);
  // What was read goes with the buffer; only the line stays.
  std::memset(text.data(), 0, text.size());
  if (password.empty()) return why = "its first line is empty: it holds no password", false;
  return true;
}

}  // namespace fbvnc
