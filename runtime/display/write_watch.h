// The stores a program makes into a still emulated screen around the
// library (through fbrt::ptr, or any pointer of its own), which record
// nothing: while the presenter sleeps, the shown page is write-protected,
// and the first store into it faults. The fault handler makes the screen
// writable again, so that the store is retried and lands, and wakes the
// presenter, which shows it at once.
//
// Every Linux a Raspberry Pi runs has mprotect and SIGSEGV, with 4 KiB or
// 16 KiB pages; userfaultfd's write-protection would cost less a fault but
// needs Linux 6.7 and CONFIG_USERFAULTFD, which a Raspberry Pi 5's kernel
// lacks, and soft-dirty bits are not there on 64-bit ARM. A still spell
// costs two protection changes and one fault, the first store after it.
// Where protection cannot be had (the kernel refuses it, or the program put
// a SIGSEGV handler of its own in place of the library's), arm() says so
// and the presenter compares the page at a low rate instead.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fbrt::watch {

// The screen whose stores may be watched, [from, from + bytes); `woken` is
// called from the fault handler after a watched store (async-signal-safe).
// untrack() forgets it, the screen writable again.
void track(std::uint8_t* from, std::size_t bytes, void (*woken)());
void untrack();

// Write-protects [from, from + bytes) of the tracked screen, widened to
// whole pages. False (nothing protected) when it cannot be watched.
bool arm(const std::uint8_t* from, std::size_t bytes);

// The screen writable again; after it, or after a watched store, armed()
// is false.
void disarm();
bool armed();

// How many watched stores have faulted since the screen was tracked.
std::uint32_t caught();

}  // namespace fbrt::watch
