// What a call writes to standard output (the cursor and clearing sequences,
// the failure messages of a mode switch), captured so that a unit test's own
// output stays clean and can be checked.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace fbrt::test {

template <class F>
std::string output_of(F f) {
  testing::internal::CaptureStdout();
  f();
  return testing::internal::GetCapturedStdout();
}

}  // namespace fbrt::test
