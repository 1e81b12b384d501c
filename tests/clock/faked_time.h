// Tests that need a fixed time of day run themselves again in a child
// process under faketime, with TZ=UTC, and pass when the child passes.
#pragma once

namespace clocktest {

// False in a cross build, whose tests run under qemu-user: libfaketime
// cannot reach the time an emulated program reads through the emulator.
bool time_can_be_faked();

// True in the child, where the faked time holds.
bool in_faked_time();

// Runs the current test again under `faketime -f when` in the time zone `tz`
// and returns the child's exit status (0 when its assertions held), or -1 if
// it could not run.
int rerun_in_faked_time(const char* when, const char* tz = "UTC");

}  // namespace clocktest
