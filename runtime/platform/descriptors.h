// File descriptors as such.
#pragma once

namespace fbrt::descriptors {

// Closes the descriptor; false when the system reports a failure.
// Async-signal-safe.
bool close(int fd);

}  // namespace fbrt::descriptors
