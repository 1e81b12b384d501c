// Address space and memory mappings: the one place that reserves, commits,
// maps and protects pages for the application window.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace fbrt::mappings {

// Reserves `bytes` of address space that is neither accessible nor committed.
// nullptr when the kernel refuses (errno says why).
std::byte* reserve(std::size_t bytes);

// Fresh zero-filled read-write pages at `at`, replacing whatever was mapped
// there. False when refused.
bool commit(std::byte* at, std::size_t bytes);

// Fresh zero-filled read-write pages wherever the kernel puts them; nullptr
// when refused.
std::byte* allocate(std::size_t bytes);

// Maps `bytes` of the open file `fd` from `offset`, shared and read-write: at
// `at` (replacing what is there) or, with a null `at`, wherever the kernel
// puts it. nullptr when refused.
std::byte* map_file(std::byte* at, int fd, std::size_t bytes, off_t offset);

// Fresh zero-filled read-write pages shared with nothing but this process's
// own other mappings of them, at `at` (replacing what is there) or, with a
// null `at`, wherever the kernel puts them. Memory of no file: neither the
// file-size limit nor a full filesystem reaches it. nullptr when refused.
std::byte* map_shared_anonymous(std::byte* at, std::size_t bytes);

// Puts inaccessible reserved pages back at `at`, dropping what was mapped
// there, so that the place stays reserved and faults when touched.
void make_inaccessible(std::byte* at, std::size_t bytes);

// Gives the pages back to the kernel.
void unmap(std::byte* at, std::size_t bytes);

// Write-protects the pages: reads work, writes fault.
void protect_read_only(std::byte* at, std::size_t bytes);

// Write-protects the pages (`writable` false) or lets them be written
// again. False when the kernel refuses. Async-signal-safe.
bool set_writable(std::byte* at, std::size_t bytes, bool writable);

// The host's page size: the unit of every protection.
std::size_t page_bytes();

// Makes mapped pages inaccessible in place (a guard).
void protect_none(std::byte* at, std::size_t bytes);

// The process's limit on address space (`ulimit -v`) in bytes, or 0 when
// there is none.
std::uint64_t address_space_limit();

// The same for the process's data (`ulimit -d`).
std::uint64_t data_limit();

}  // namespace fbrt::mappings
