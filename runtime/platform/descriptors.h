// File descriptors as such: the standard three, and closing.
#pragma once

#include <cstddef>

namespace fbrt::descriptors {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed, so that
// nothing the library opens later becomes standard input, output or error and
// has the terminal's bytes written over it.
void keep_standard_open();

// Writes the bytes with as many write requests as it takes; false when one
// fails. Async-signal-safe.
bool write_all(int fd, const char* bytes, std::size_t count);

// Closes the descriptor; false when the system reports a failure.
// Async-signal-safe.
bool close(int fd);

}  // namespace fbrt::descriptors
