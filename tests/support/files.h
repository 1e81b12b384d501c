// Files for tests: a temporary folder removed with everything in it, and
// whole-file reads and writes. Every test that needs a folder of its own
// takes one of these (under $TMPDIR, else /tmp).
#pragma once

#include <sys/types.h>

#include <string>

namespace fbrt::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }
  bool ok() const { return !path_.empty(); }

 private:
  std::string path_;
};

void put(const std::string& path, const std::string& bytes);
std::string contents(const std::string& path);
// The size of what lies at `path` (a link's own, a link is not followed);
// -1 when nothing does.
off_t size_of(const std::string& path);

}  // namespace fbrt::test
