// Files by name and by descriptor: the system calls behind the file device.
// Every call is one request to the kernel, repeated only when a signal
// interrupted it before anything was transferred (EINTR).
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace fbrt::files {

// Opens an existing file read-only. Returns the descriptor, or -1.
int open_read(const char* name);

// Creates a file for writing (permissions 0666 less the file-creation mask),
// truncating an existing one. Returns the descriptor, or -1.
int create(const char* name);

// One read request: the bytes delivered, 0 at end of file, -1 on failure.
ssize_t read(int fd, void* buf, std::size_t bytes);

// One write request: the bytes written (possibly fewer than asked), -1 on
// failure.
ssize_t write(int fd, const void* buf, std::size_t bytes);

// Moves the file position to the start. Descriptors that cannot seek
// (terminals, pipes) are left as they are; the result is not reported.
void rewind(int fd);

// Closes the descriptor. Returns false when the kernel reports failure. Not
// repeated on EINTR: Linux has released the descriptor by then.
bool close(int fd);

}  // namespace fbrt::files
