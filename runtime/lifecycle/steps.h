// The parts of the process's life, each in its own file of this folder.
#pragma once

#include <cstdint>

namespace fbrt::lifecycle {

// The application's own look at its command line, before anything is
// switched: -1 to start, else the exit status (progopt, where it has one).
int read_options(int argc, char** argv);

// Once per process, before the application's first start.
void start_up(int argc, char** argv);

// What runs at the first start and again at every restart, ending with the
// application itself. Returns its result, or throws Unwind.
std::int32_t start_application(int argc, char** argv);

// In a program whose main is its own, not the library's: arranges for one
// line on standard error at exit when the program used screen modes of the
// library that never started. Returns whether it is such a program.
bool watch_for_own_main();

// From the application's result to the exit status.
int shut_down(std::int32_t result);

// The steps every way out of the process takes to put the console back
// (endings.cpp); a signal handler takes the async-signal-safe ones. A stop
// takes some of them to lend the console to the shell until the process
// continues, which takes them back.
enum class Ending { shutdown, exit, signal, stop };
void end(Ending e);
void take_back_after_stop();
// Whether the steps ran for shutdown or exit() (exit() after shutdown takes
// them no more); reset at start-up.
bool has_ended();
void reset_ending();

// The handlers for the signals that end the process, and for stopping and
// continuing, installed once at start-up.
void install_fatal_handlers();
void install_stop_handlers();

}  // namespace fbrt::lifecycle
