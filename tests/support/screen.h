// An in-memory screen for unit tests that draw without a framebuffer device:
// pixel memory in the application window and the screen fields of dseg set as
// a mode switch of that geometry leaves them (two pages).
#pragma once

#include <fbrt/memory.h>

#include <cstdint>

namespace fbrt::test {

// depth is the depth class (0, 8, 16, 24, 32). Returns the address of pixel
// memory (both pages, zeroed).
Addr fake_screen(std::uint32_t width, std::uint32_t height, std::uint32_t depth);

// Sets dseg's screen fields for pixel memory at `memory` of this geometry, as
// a mode switch that the device granted exactly leaves them.
void describe_screen(Addr memory, std::uint32_t width, std::uint32_t height, std::uint32_t depth);

}  // namespace fbrt::test
