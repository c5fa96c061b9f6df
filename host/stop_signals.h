// SIGINT, SIGTERM and SIGHUP caught for the length of a run: the handler only records the
// signal and writes a byte to a pipe; the back ends look at it at their next call, or wait
// on the pipe, and end the program as at any end.
#pragma once

#include <atomic>

namespace pc {

void catch_stop_signals();
void release_stop_signals();
// The signal caught since catch_stop_signals(), or 0. Async-signal-safe to set.
int caught_stop_signal();
// The same, as the flag itself, for a caller that looks at it very often.
const std::atomic<int>& caught_stop_flag();
// A descriptor that turns readable once a stop signal has been caught since
// catch_stop_signals(), for a thread that waits for one; -1 when there is none. It stays
// open for the life of the process, so a waiter never races its closing.
int stop_signal_fd();

}  // namespace pc
