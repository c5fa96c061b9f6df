// A thread that waits for the session's stop signal and turns it into an SDL event, so that
// an event loop asleep in SDL_WaitEvent learns of a signal at once rather than at its next
// look at the flag.
#pragma once

#include <cstdint>
#include <thread>

namespace pc::sdl {

class StopWatch {
 public:
  // Waits on `signal_fd` (readable once a signal is caught; -1: nothing to watch) and pushes
  // one event of type `event_type` when it turns readable.
  StopWatch(int signal_fd, uint32_t event_type);
  // Stops watching; no event comes after this returns.
  ~StopWatch();
  StopWatch(const StopWatch&) = delete;
  StopWatch& operator=(const StopWatch&) = delete;

 private:
  void watch(int signal_fd, uint32_t event_type);

  int stop_[2] = {-1, -1};  // written to end the watch
  std::thread thread_;
};

}  // namespace pc::sdl
