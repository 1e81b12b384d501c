// The intrinsics reference in docs/ and the public header must name the same
// operations with the same arguments and result kinds.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Reads the header and the Markdown reference as text, reduces both to a map from operation name
// to argument names and result word, and compares the maps in both directions. The header side is
// parsed with a regular expression and translated into the reference's own words, including its
// dash for none, so that plain string comparison is enough.
struct Entry {
  std::string args;
  std::string result;
};

std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t");
  const auto e = s.find_last_not_of(" \t");
  return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

std::map<std::string, Entry> from_header() {
  std::string h = slurp(std::string(FBRT_SOURCE_DIR) + "/runtime/include/fbrt/intrinsics.h");
  h = std::regex_replace(h, std::regex("//[^\n]*"), "");
  // substr throws when find gives npos, so a header that cannot be read, which slurp returns as an
  // empty string, fails the test here.
  const std::string c_part = h.substr(h.find("extern \"C\" {"));
  std::map<std::string, Entry> out;
  const std::regex decl(
      R"((?:\[\[noreturn\]\]\s*)?(void|fbrt_i32|fbrt_addr|double|fbrt::RealSlot)\s+(intr\w+|mkarray|sdivx|progrm)\s*\(([^)]*)\)\s*;)");
  const std::map<std::string, std::string> kinds = {{"void", "—"},
                                                    {"fbrt_i32", "integer"},
                                                    {"fbrt_addr", "address"},
                                                    {"double", "real"},
                                                    {"fbrt::RealSlot", "real vector slot"}};
  for (std::sregex_iterator it(c_part.begin(), c_part.end(), decl), end; it != end; ++it) {
    std::vector<std::string> names;
    std::stringstream params((*it)[3].str());
    std::string p;
    while (std::getline(params, p, ',')) {
      p = trim(std::regex_replace(p, std::regex("\\s+"), " "));
      // Keeps what follows the last space or star: "const char *s" gives s. If neither occurs,
      // npos + 1 is 0 and the whole text stays.
      if (!p.empty()) names.push_back(p.substr(p.find_last_of(" *") + 1));
    }
    std::string args;
    for (const auto& n : names) args += (args.empty() ? "" : ", ") + n;
    out[(*it)[2]] = {args.empty() ? "—" : args, kinds.at((*it)[1])};
  }
  return out;
}

std::map<std::string, Entry> from_reference() {
  std::ifstream in(std::string(FBRT_SOURCE_DIR) + "/docs/intrinsics.md");
  std::map<std::string, Entry> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("| ", 0) != 0) continue;
    std::vector<std::string> cells;
    // Dropping the leading bar makes the number cell 0 and the name cell 1.
    std::stringstream s(line.substr(1));
    std::string cell;
    while (std::getline(s, cell, '|')) cells.push_back(trim(cell));
    if (cells.size() < 6 || cells[1] == "Name") continue;
    const std::string& name = cells[1];
    // intr43 must stand beside number 43; names such as mkarray carry no number to check.
    if (name.rfind("intr", 0) == 0) {
      EXPECT_EQ(name.substr(4), cells[0]) << "number of " << name;
    }
    out[name] = {cells[2], cells[3]};
  }
  return out;
}

TEST(Reference, HeaderAndReferenceAgree) {
  const auto header = from_header();
  const auto reference = from_reference();
  // Without this, a pattern that stopped matching would leave the loop below nothing to compare.
  ASSERT_GT(header.size(), 90u);
  for (const auto& [name, e] : header) {
    const auto it = reference.find(name);
    if (it == reference.end()) {
      ADD_FAILURE() << name << " is declared but not in docs/intrinsics.md";
      continue;
    }
    EXPECT_EQ(it->second.args, e.args) << "arguments of " << name;
    EXPECT_EQ(it->second.result, e.result) << "result of " << name;
  }
  for (const auto& [name, e] : reference)
    EXPECT_TRUE(header.count(name)) << name << " is in docs/intrinsics.md but not declared";
}

}  // namespace
