// The command that starts one of the tools built with the library (fbshot,
// fbview), as the lines the library prints at the end name it: one that
// runs as printed, from any folder.
#pragma once

#include <string>

namespace fbrt::tools {

// The command for `tool` in this process: see the other form, for the
// program this process runs and its PATH.
std::string command_for(const char* tool);

// The tool built beside `program` is `tool` in the program's own folder (an
// installed program), else tools/TOOL/TOOL in the build tree that holds the
// program (the nearest folder above it with a CMakeCache.txt). The command
// is the bare name when `path` (a PATH value) finds that very file, or when
// there is none beside the program; else the tool's full path, quoted for
// the shell where it needs to be.
std::string command_for(const char* tool, const std::string& program, const char* path);

}  // namespace fbrt::tools
