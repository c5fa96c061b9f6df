// SIGINT, SIGTERM and SIGHUP caught for the length of a run: the handler only records the
// signal; the back ends look at it at their next call and end the program as at any end.
#pragma once

namespace pc {

void catch_stop_signals();
void release_stop_signals();
// The signal caught since catch_stop_signals(), or 0. Async-signal-safe to set.
int caught_stop_signal();

}  // namespace pc
