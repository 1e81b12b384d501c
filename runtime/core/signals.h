// Steps other parts of the library want run when the process is killed or
// crashes. The handlers themselves are installed by the start-up sequence;
// this list is what they run, in the order added.
//
// Every step runs inside a signal handler, on the main thread, so it must use
// only async-signal-safe calls (open, ioctl, write, close, ...). At most four
// steps are kept.
#pragma once

namespace fbrt {

// Run before a signal whose default action ends the process ends it.
void on_fatal_signal(void (*cleanup)());

// Runs the steps; used by the handler.
void run_fatal_cleanups();

}  // namespace fbrt
