/*
 * Gives tests a folder that lives as long as its object, and whole-file helpers that take plain
 * paths.
 */
#include "support/files.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fbrt::test {

TempDir::TempDir() {
  std::error_code unknown;
  std::string tmpl = std::filesystem::temp_directory_path(unknown).string();
  if (unknown) tmpl = "/tmp";
  tmpl += "/fbrt-test-XXXXXX";
  // mkdtemp writes the real name over the Xs in place; on failure path_ stays empty, which ok()
  // reports and the destructor checks before removing anything.
  if (mkdtemp(tmpl.data())) path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

void put(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

off_t size_of(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

}  // namespace fbrt::test
