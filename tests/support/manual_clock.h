// A window clock that moves only when told to or when a wait runs out: every wait that would
// block ends at once at its deadline, so a test sees exactly when each nap, sleep and tick
// happens. `on_wait` stands for the other threads: it runs, with the waiter's lock let go,
// each time a wait would block, and may post keys or wake the waiter.
#pragma once

#include <atomic>
#include <functional>

#include "window_clock.h"

namespace pc::testing {

class ManualClock final : public sdl::WindowClock {
 public:
  std::function<void()> on_wait;

  void set(uint64_t cycles) { now_.store(cycles); }
  void advance(uint64_t cycles) { now_.fetch_add(cycles); }
  int waits() const { return waits_.load(); }

  uint64_t cycles() const override { return now_.load(); }
  bool wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable&, uint64_t until,
                  const std::function<bool()>& woken) const override {
    if (woken()) return true;
    waits_.fetch_add(1);
    if (on_wait) {
      lock.unlock();
      on_wait();
      lock.lock();
      if (woken()) return true;
    }
    if (until > now_.load()) now_.store(until);
    return false;
  }

 private:
  mutable std::atomic<uint64_t> now_{0};
  mutable std::atomic<int> waits_{0};
};

}  // namespace pc::testing
