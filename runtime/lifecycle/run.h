// The life of a process around the application, composed from every
// subsystem: start-up, the per-start steps (again at every restart) and
// shutdown.
#pragma once

namespace fbrt {

// Returns the exit status.
int run(int argc, char** argv);

}  // namespace fbrt
