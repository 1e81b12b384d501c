// Start-up, the per-start steps and shutdown of a process.
#pragma once

namespace fbrt {

// The whole life of the process around the application: returns the exit
// status.
int run(int argc, char** argv);

}  // namespace fbrt
