// The intrinsics reference in docs/ and the public header must name the same
// operations with the same arguments and result kinds, and the reference must
// name the runtime file that defines each one. FBRT_UPDATE_REFERENCE=1
// rewrites that column from the sources (after code has moved) instead of
// checking it. The README's map of the folders names every runtime folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// One operation as a row of the table describes it. Both strings are compared as exact text, so
// from_header has to spell them the way the reference does, down to the dash for an empty argument
// list.
struct Entry {
  std::string args;
  std::string result;
};

// A path that can't be opened gives an empty string and no error here; the callers then fail when
// they search the text.
std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Strips blanks and tabs but not line breaks. For a blank string both searches give npos, and
// substr would throw on that position, hence the test.
std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t");
  const auto e = s.find_last_not_of(" \t");
  return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

// Reduces each C declaration to its argument names and a word for its result type. Line comments
// go first, so that neither text that looks like a declaration nor a note between parameters
// reaches the pattern.
std::map<std::string, Entry> from_header() {
  std::string h = slurp(std::string(FBRT_SOURCE_DIR) + "/runtime/include/fbrt/intrinsics.h");
  h = std::regex_replace(h, std::regex("//[^\n]*"), "");
  const std::string c_part = h.substr(h.find("extern \"C\" {"));
  std::map<std::string, Entry> out;
  // Group 1 is the result type, 2 the name and 3 the raw parameter list, which may span lines. The
  // closing semicolon keeps inline definitions out.
  const std::regex decl(
      R"((?:\[\[noreturn\]\]\s*)?(void|fbrt_i32|fbrt_addr|double|fbrt::RealSlot)\s+(intr\w+|mkarray|sdivx|progrm|progopt)\s*\(([^)]*)\)\s*;)");
  // Needs a word for each result type the pattern accepts: at() throws on a type added there but
  // not here.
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
      // Line breaks become blanks before trim, which would leave them in place.
      p = trim(std::regex_replace(p, std::regex("\\s+"), " "));
      // The name is what follows the last blank or star: "fbrt_i32 device" gives "device" and
      // "char *p" gives "p". With neither in the text, npos + 1 wraps to 0 and the whole text is
      // kept.
      if (!p.empty()) names.push_back(p.substr(p.find_last_of(" *") + 1));
    }
    std::string args;
    for (const auto& n : names) args += (args.empty() ? "" : ", ") + n;
    out[(*it)[2]] = {args.empty() ? "—" : args, kinds.at((*it)[1])};
  }
  return out;
}

const std::string kReference = std::string(FBRT_SOURCE_DIR) + "/docs/intrinsics.md";

// The cells of a table row of the reference, or none for other lines.
std::vector<std::string> cells_of(const std::string& line) {
  std::vector<std::string> cells;
  if (line.rfind("| ", 0) != 0) return cells;
  // Dropping the first bar makes the number cell 0 and the name cell 1. The closing bar adds no
  // empty cell, because getline finds nothing after it. A separator row has no blank after its bar
  // and was turned away above.
  std::stringstream s(line.substr(1));
  std::string cell;
  while (std::getline(s, cell, '|')) cells.push_back(trim(cell));
  return cells;
}

// Six cells are enough, so a row that lacks the file column still counts and can be given one by
// the update run.
bool is_entry(const std::vector<std::string>& cells) {
  return cells.size() >= 6 && cells[1] != "Name";
}

std::map<std::string, Entry> from_reference() {
  std::ifstream in(kReference);
  std::map<std::string, Entry> out;
  std::string line;
  while (std::getline(in, line)) {
    const std::vector<std::string> cells = cells_of(line);
    if (!is_entry(cells)) continue;
    const std::string& name = cells[1];
    if (name.rfind("intr", 0) == 0) {
      // The number cell repeats what follows "intr" in the name, letters included: intr12a belongs
      // to "12a". A mismatch is reported without stopping the reading.
      EXPECT_EQ(name.substr(4), cells[0]) << "number of " << name;
    }
    out[name] = {cells[2], cells[3]};
  }
  return out;
}

// Where each operation is defined: the runtime source, relative to runtime/,
// that holds a definition at the start of a line.
std::map<std::string, std::string> definitions() {
  const std::filesystem::path runtime = std::filesystem::path(FBRT_SOURCE_DIR) / "runtime";
  // Lines are searched one at a time and the pattern is anchored, so indented calls don't count;
  // the result type and name must share a line.
  const std::regex definition(
      R"(^(?:extern "C" )?(?:\[\[noreturn\]\] )?(?:void|double|std::u?int32_t|fbrt::Addr|fbrt::RealSlot)\s+(intr\w+|mkarray|sdivx)\s*\()");
  std::map<std::string, std::string> out;
  for (const auto& f : std::filesystem::recursive_directory_iterator(runtime)) {
    if (f.path().extension() != ".cpp") continue;
    // Forward slashes on every platform, as the path is compared with text in the reference.
    const std::string file = std::filesystem::relative(f.path(), runtime).generic_string();
    std::ifstream in(f.path());
    std::string line;
    std::smatch m;
    while (std::getline(in, line)) {
      if (!std::regex_search(line, m, definition)) continue;
      // emplace keeps the file found first, so a second definition is reported with both places.
      const auto [it, fresh] = out.emplace(m[1], file);
      EXPECT_TRUE(fresh) << m[1] << " is defined in " << it->second << " and in " << file;
    }
  }
  return out;
}

// The file column a row should have; the application defines progrm and
// progopt.
std::string file_cell(const std::map<std::string, std::string>& defined, const std::string& name) {
  const auto it = defined.find(name);
  return it == defined.end() ? "—" : "`" + it->second + "`";
}

// Undoes cells_of, with one blank on each side of a cell: "7" and "intr7" give "| 7 | intr7 |".
// Any other padding in a row is lost when it is rewritten.
std::string row_of(const std::vector<std::string>& cells) {
  std::string row = "|";
  for (const std::string& c : cells) row += " " + c + " |";
  return row;
}

TEST(Reference, HeaderAndReferenceAgree) {
  const auto header = from_header();
  const auto reference = from_reference();
  // If the pattern stopped matching the header, the loop below would compare nothing and pass; the
  // lower bound catches that.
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

TEST(Reference, NamesTheFileThatDefinesEachOperation) {
  const auto defined = definitions();
  // This has to stop the test, not just report: in an update run, an empty map would put a dash in
  // the file column of every row.
  ASSERT_GT(defined.size(), 90u);
  const char* update = std::getenv("FBRT_UPDATE_REFERENCE");
  const bool rewrite = update && std::string(update) == "1";
  std::ifstream in(kReference);
  std::string line, rewritten;
  std::size_t rows = 0;
  while (std::getline(in, line)) {
    std::vector<std::string> cells = cells_of(line);
    if (cells.size() >= 6) {
      // A six-cell row gains an empty file cell, which fails the check below or is filled in by an
      // update. Cells beyond the seventh are dropped.
      cells.resize(7);
      if (is_entry(cells)) {
        ++rows;
        const std::string want = file_cell(defined, cells[1]);
        if (!rewrite) {
          EXPECT_EQ(cells[6], want) << "file of " << cells[1];
        }
        cells[6] = want;
      } else {
        cells[6] = "File";
      }
      line = row_of(cells);
    } else if (line.rfind("|---", 0) == 0) {
      line = "|---|---|---|---|---|---|---|";
    }
    rewritten += line + "\n";
  }
  EXPECT_GT(rows, 90u);
  // The whole new text is in memory by now, and the reader is closed before the same path is
  // opened again and truncated.
  in.close();
  if (rewrite) std::ofstream(kReference) << rewritten;
}

// fbrt(3) gives the range of the numbers: from the lowest intrinsic the
// header declares to the highest.
TEST(Reference, TheManualPageNamesTheLowestAndHighestIntrinsic) {
  // Both start outside the range of real numbers, so if no name qualifies, highest stays -1 and
  // the assertion after the loop fails.
  int lowest = 1 << 30, highest = -1;
  for (const auto& [name, e] : from_header()) {
    // Leaves out names such as mkarray, and intr12a and intr12b, whose suffix stoi would silently
    // ignore.
    if (name.rfind("intr", 0) != 0 || name.find_first_not_of("0123456789", 4) != std::string::npos)
      continue;
    const int n = std::stoi(name.substr(4));
    lowest = std::min(lowest, n);
    highest = std::max(highest, n);
  }
  ASSERT_GE(highest, 0);
  const std::string page = slurp(std::string(FBRT_SOURCE_DIR) + "/docs/man/fbrt.3");
  // The blank after the number keeps a longer one from matching: intr3 would otherwise be found
  // inside intr33.
  EXPECT_NE(page.find("intr" + std::to_string(lowest) + " "), std::string::npos) << lowest;
  EXPECT_NE(page.find("intr" + std::to_string(highest)), std::string::npos) << highest;
}

TEST(Reference, TheReadmeMapsEveryRuntimeFolder) {
  std::ifstream in(std::string(FBRT_SOURCE_DIR) + "/README.md");
  std::string line, mapped;
  // Keeps just the first cell of each row, as the search for its closing bar starts past the
  // opening one. A folder mentioned in another row's description therefore doesn't count as
  // mapped.
  while (std::getline(in, line))
    if (line.rfind("| `runtime/", 0) == 0) mapped += line.substr(0, line.find('|', 1)) + "\n";
  const std::filesystem::path runtime = std::filesystem::path(FBRT_SOURCE_DIR) / "runtime";
  int folders = 0;
  for (const auto& d : std::filesystem::directory_iterator(runtime)) {
    if (!d.is_directory()) continue;
    ++folders;
    const std::string name = d.path().filename().string();
    // The map lists the public headers by their inner folder, so include is looked up under that
    // longer path.
    const std::string row = name == "include" ? "runtime/include/fbrt/" : "runtime/" + name + "/";
    EXPECT_NE(mapped.find("`" + row + "`"), std::string::npos) << row << " is not in README.md";
  }
  EXPECT_GT(folders, 8);
}

}  // namespace
