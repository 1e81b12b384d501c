// Files in a folder that other users may write into (/tmp, /dev/shm, a
// folder of another user's or of a group): one of them may have put a
// symbolic link there, to have this user's process create or fill the file
// it points to, or a file of their own, to receive what this user writes or
// to hand this user what they wrote. There no link is followed and only a
// file of this user's is opened, whatever the kernel's protected_symlinks
// and protected_regular settings are; elsewhere a path is opened as open(2)
// opens it. Every call here but say_refused is async-signal-safe.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <cstddef>

namespace fbrt::shared_folder {

// Why a path was refused, beyond what open(2) reports.
inline constexpr int kLink = ELOOP;    // a symbolic link, not followed
inline constexpr int kOthers = EPERM;  // a file of another user

// Where the rule applies: in a shared folder only, or wherever the path
// lies (the per-user virtual framebuffer, which is this user's by name).
enum class Guard { where_shared, always };

// Whether users other than this one may write into the folder that holds
// `path`'s last component: it is writable by its group or by everyone
// (sticky or not), or it belongs to a user other than this one and root.
// False when the folder cannot be looked at.
bool others_write_into(const char* path);

// Opens `path` as open(2) does with `flags` and `mode`, under the rule:
// -1 with errno kLink or kOthers when it refuses (a file it opened to look
// at is closed again, untouched). `created` (may be null) tells whether
// O_CREAT made the file now.
int open(const char* path, int flags, mode_t mode, Guard guard, bool* created = nullptr);

// What the path is, as open() would find it: the link itself where no link
// is followed, and -1 with errno kOthers for a file of another user there.
int look(const char* path, Guard guard, struct stat& st);

// When `err` is one of the rule's refusals of `path`, writes what was found
// (for "PATH <what was found>") into `why` and returns true.
bool say_refused(const char* path, int err, Guard guard, char* why, std::size_t why_bytes);

}  // namespace fbrt::shared_folder
