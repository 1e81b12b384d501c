// The picture fbshot writes, as a PNG file at the name it was given.
#pragma once

#include <cstdint>
#include <vector>

namespace fbshot {

// Writes `width` x `height` pixels of 8-bit red, green and blue as a PNG at
// `path`, through a descriptor opened here: a device or FIFO there is
// written as it is, a file there is overwritten in place, and only a file
// made now is removed again when the writing fails. In a folder other users
// may write into no link is followed and no file of another user's is
// written. False, after a line on standard error that says why, on failure.
bool write_png(const char* path, std::uint32_t width, std::uint32_t height,
               const std::vector<std::uint8_t>& rgb);

}  // namespace fbshot
