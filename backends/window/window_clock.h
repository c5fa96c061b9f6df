// The window's emulated clock: real monotonic time since the program started, counted in
// timer input cycles. Read from any thread; it never changes after construction.
#pragma once

#include <chrono>
#include <cstdint>

#include "machine/machine.h"

namespace pc::sdl {

class RealClock {
 public:
  using Steady = std::chrono::steady_clock;

  RealClock() : start_(Steady::now()) {}
  explicit RealClock(Steady::time_point start) : start_(start) {}

  uint64_t cycles() const { return cycles_at(Steady::now()); }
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
  Steady::time_point start() const { return start_; }

 private:
  Steady::time_point start_;
};

constexpr uint64_t cycles_of_ms(uint64_t ms) {
  return ms * kTimerHz / 1000;
}

}  // namespace pc::sdl
