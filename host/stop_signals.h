// SIGINT, SIGTERM and SIGHUP caught for the length of a run, from before its first output is
// opened to after its last is renamed: the handler only records the signal and writes a byte
// to a pipe; the back ends look at it at their next call, or wait on the pipe, and end the
// program as at any end. SIGPIPE is caught too, so that a stream output whose reader has
// gone fails its write (EPIPE) and ends the run with the other outputs completed.
#pragma once

#include <atomic>
#include <csignal>

namespace pc {

// What request_stop gives when an output reached the budget it was given.
constexpr int kOutputFull = SIGXFSZ;

void catch_stop_signals();
void release_stop_signals();
// The signal caught since catch_stop_signals(), or 0. Async-signal-safe to set.
int caught_stop_signal();
// The same, as the flag itself, for a caller that looks at it very often.
const std::atomic<int>& caught_stop_flag();
// Ends the run as a signal `why` would, from the program's own side (an output that cannot
// take more); a signal caught already keeps its place.
void request_stop(int why);
// Whether `signal` is one a user sends to end a run (not SIGPIPE, nor a request's).
bool is_stop_signal(int signal);
// A descriptor that turns readable once a stop signal has been caught since
// catch_stop_signals(), for a thread that waits for one; -1 when there is none. It stays
// open for the life of the process, so a waiter never races its closing.
int stop_signal_fd();

}  // namespace pc
