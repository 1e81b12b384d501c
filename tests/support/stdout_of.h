// What a call writes to standard output (the cursor and clearing sequences,
// the failure messages of a mode switch), captured so that a unit test's own
// output stays clean and can be checked.
#pragma once

#include <functional>
#include <string>

namespace fbrt::test {

// Runs f with standard output going into an unnamed file and returns what f
// wrote there. A file, not a pipe: a pipe nobody reads while f runs would
// block f once it is full. Standard output is put back however f leaves, so
// a call that throws (an fbrt::Unwind) leaves the next capture working; what
// it wrote before throwing is thrown away with the file.
std::string output_of(const std::function<void()>& f);

}  // namespace fbrt::test
