// The clock's command line: --help, --version and --paced, read before the
// library starts (progopt). Words that are not options change nothing.
#pragma once

namespace tubeclock {

// --paced was given: the time loop waits for the vertical retrace between
// passes.
bool Paced();

}  // namespace tubeclock
