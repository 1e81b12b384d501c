// The VNC password, from a file that only its owner may read. The password
// is never printed or logged; what is said about a refused file names the
// file and its permissions, not what it holds.
#pragma once

#include <string>

namespace fbvnc {

// Reads the first line of `path` into `password`. Refused, with the reason
// in `why`: a path that is not a regular file (a link is not followed), a
// file that belongs to another user, one whose group or others may read or
// write it, and one whose first line is empty. VNC's authentication uses
// only the first 8 characters.
bool read_password_file(const std::string& path, std::string& password, std::string& why);

}  // namespace fbvnc
