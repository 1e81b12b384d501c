// File descriptors as such.
#pragma once

#include <cstddef>

namespace fbrt::descriptors {

// Writes the bytes with as many write requests as it takes; false when one
// fails. Async-signal-safe.
bool write_all(int fd, const char* bytes, std::size_t count);

// Closes the descriptor; false when the system reports a failure.
// Async-signal-safe.
bool close(int fd);

}  // namespace fbrt::descriptors
