// Steps other parts of the library want run when the process is killed,
// crashes, stops or continues. The handlers themselves are installed by the
// start-up sequence; these lists are what they run, in the order added.
//
// Every step runs inside a signal handler, so it must use only
// async-signal-safe calls (open, ioctl, write, close, ...). The handlers run
// on the main thread, except that a fault of the presenter thread runs the
// fatal steps on that thread. At most eight steps are kept in each list.
#pragma once

namespace fbrt {

// Run before a signal whose default action ends the process ends it.
void on_fatal_signal(void (*cleanup)());

// Run on SIGTSTP, SIGTTIN or SIGTTOU after the terminal settings and the
// cursor are given back, before the process stops.
void on_stop(void (*step)());

// Run after SIGCONT, once raw mode and the cursor are taken again (when the
// process is in the terminal's foreground).
void on_continue(void (*step)());

// Run the steps of each list; used by the handlers.
void run_fatal_cleanups();
void run_stop_steps();
void run_continue_steps();

}  // namespace fbrt
