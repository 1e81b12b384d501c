#include "platform/tool_command.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace fbrt::tools {

namespace {

bool executable_file(const std::string& path, struct stat& st) {
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The tool of the program's installation or build tree; "" when there is none.
std::string beside(const char* tool, const std::string& program, struct stat& st) {
  std::string folder = folder_of(program);
  if (const std::string same = folder + "/" + tool; executable_file(same, st)) return same;
  for (;;) {
    struct stat cache {};
    if (stat((folder + "/CMakeCache.txt").c_str(), &cache) == 0) {
      const std::string built = folder + "/tools/" + tool + "/" + tool;
      return executable_file(built, st) ? built : "";
    }
    if (folder == "/" || folder == ".") return "";
    folder = folder_of(folder);
  }
}

// The file a shell would run for the bare name.
bool found_on_path(const char* tool, const char* path, struct stat& st) {
  if (!path) return false;
  for (const char* at = path;; ++at) {
    const char* end = std::strchr(at, ':');
    const std::size_t n = end ? static_cast<std::size_t>(end - at) : std::strlen(at);
    // An empty entry is the current folder, as the shell takes it.
    const std::string dir = n == 0 ? "." : std::string(at, n);
    if (executable_file(dir + "/" + tool, st)) return true;
    if (!end) return false;
    at = end;
  }
}

// The path as one shell word: as it is when it holds nothing the shell
// treats specially, else in single quotes.
std::string shell_word(const std::string& path) {
  const bool plain = path.find_first_not_of(
                         "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
                         "/._-+,:@%=") == std::string::npos;
  if (plain) return path;
  std::string quoted = "'";
  for (const char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

std::string command_for(const char* tool, const std::string& program, const char* path) {
  struct stat built {};
  struct stat on_path {};
  const std::string own = program.empty() ? "" : beside(tool, program, built);
  if (own.empty()) return tool;
  if (found_on_path(tool, path, on_path) && on_path.st_dev == built.st_dev &&
      on_path.st_ino == built.st_ino)
    return tool;
  return shell_word(own);
}

std::string command_for(const char* tool) {
  char program[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", program, sizeof program - 1);
  return command_for(tool, n > 0 ? std::string(program, static_cast<std::size_t>(n)) : "",
                     std::getenv("PATH"));
}

}  // namespace fbrt::tools
