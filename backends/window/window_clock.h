// The host's clock as the window sees it, counted in timer input cycles since the run
// started, and the one way the window back end and the audio output wait on it. The real
// clock follows monotonic time; tests hand in a manual one, so naps, pacing and the audio
// stream's timing are exact.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

#include "machine/machine.h"

namespace pc::sdl {

class WindowClock {
 public:
  // Emulated times from here on are taken as never: a thousand years.
  static constexpr uint64_t kNoDeadline = 1000ull * 365 * 24 * 3600 * kTimerHz;

  virtual ~WindowClock() = default;
  // Any thread.
  virtual uint64_t cycles() const = 0;
  // With `lock` held: blocks until emulated time `until` or until `woken()` holds, which is
  // tested under `lock` each time `cv` is notified. True when woken.
  virtual bool wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& cv,
                          uint64_t until, const std::function<bool()>& woken) const = 0;
  // Blocks until emulated time `until`.
  void sleep_until(uint64_t until) const {
    std::mutex m;
    std::condition_variable cv;
    std::unique_lock<std::mutex> lock(m);
    wait_until(lock, cv, until, [] { return false; });
  }
};

class RealClock final : public WindowClock {
 public:
  using Steady = std::chrono::steady_clock;

  RealClock() : start_(Steady::now()) {}

  uint64_t cycles() const override { return cycles_at(Steady::now()); }
  bool wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint64_t until,
                  const std::function<bool()>& woken) const override {
    // A wait with no end in sight (a key wait with no tick hooked and no timed key) waits
    // for the wake alone: its deadline would not fit the steady clock.
    if (until >= kNoDeadline) {
      cv.wait(lock, woken);
      return true;
    }
    return cv.wait_until(lock, time_of(until), woken);
  }

  uint64_t cycles_at(Steady::time_point t) const {
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(t - start_).count();
    if (ns <= 0) return 0;
    // Whole seconds and the rest apart: exact, and no 128-bit division on this hot path.
    const auto u = static_cast<uint64_t>(ns);
    return u / 1000000000u * kTimerHz + u % 1000000000u * kTimerHz / 1000000000u;
  }
  // The real moment emulated time `cycles` is reached (rounded up, so that a wait until it
  // never ends a cycle early).
  Steady::time_point time_of(uint64_t cycles) const {
    const unsigned __int128 ns =
        (static_cast<unsigned __int128>(cycles) * 1000000000u + kTimerHz - 1) / kTimerHz;
    return start_ + std::chrono::nanoseconds(static_cast<int64_t>(ns));
  }
  // Time 0 is now; only before any other thread reads the clock.
  void restart() { start_ = Steady::now(); }

 private:
  Steady::time_point start_;
};

constexpr uint64_t cycles_of_ms(uint64_t ms) {
  return ms * kTimerHz / 1000;
}

}  // namespace pc::sdl
