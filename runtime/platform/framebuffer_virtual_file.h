// The file behind a virtual framebuffer, as its device writes it: the header
// written whole or not at all, the memory reserved on the filesystem, both
// under the limits the process runs with (a full filesystem, the file-size
// limit), and which file the device is, for the notes about it. For the
// device's requests only; async-signal-safe.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>

#include "platform/framebuffer_virtual.h"

namespace fbrt::fbdev {

// Whether the file-size limit (ulimit -f) lets this process write the file
// up to `end`; false with errno EFBIG and a note that says so (once a
// process) when it does not.
bool within_file_size_limit(off_t end);

// Writes the header at the start of the file. False (errno set) when it was
// not written whole; nothing is written at all past the file-size limit.
bool write_header(int fd, const VirtualHeader& h);

// Gives the file `bytes` with its blocks reserved on the filesystem, not
// only its length set: a sparse file on a full filesystem would accept the
// mapping and end the first drawing in SIGBUS. Returns 0 or the error
// number: ENOSPC for a full filesystem, EFBIG past the file-size limit.
int reserve(int fd, off_t bytes);

// Grows the memory that `h` gives to `bytes` for a larger mode, reserved as
// a new file's is, and sets h.memory_bytes; the file's header goes on
// giving the old size until the caller writes `h`. 0 or the error number,
// said in a note (once a process). A file that another process cut is not
// made whole again: it is refused (kCutShort), as every later open refuses
// it.
int grow(int fd, VirtualHeader& h, std::uint64_t bytes);

// The device file opened last (`path`, found at `st`) and how much of it its
// screens need; and the same once a screen is mapped from it.
void note_device_file(const char* path, const struct stat& st, off_t needs);
void note_device_mapped(const struct stat& st, off_t needs);
void forget_device_file();

}  // namespace fbrt::fbdev
