#include "machine/machine.h"

namespace pc {

namespace {

// The machine's calendar: 1993-03-01 00:00:00, as seconds since 1970.
constexpr int64_t kDateSeconds = 8460LL * 86400;

int64_t floor_mod(int64_t a, int64_t m) {
  const int64_t r = a % m;
  return r < 0 ? r + m : r;
}

}  // namespace

void Machine::set_start_of_day(uint32_t seconds) {
  start_cycles_of_day_ = static_cast<uint64_t>(seconds % 86400) * kTimerHz;
}

int32_t Machine::ticks_of_day() {
  const int64_t ticks = static_cast<int64_t>(start_cycles_of_day_ / kCyclesPerTick) +
                        static_cast<int64_t>(cycles() / kCyclesPerTick) + tick_adjust_;
  return static_cast<int32_t>(floor_mod(ticks, kTicksPerDay));
}

void Machine::set_ticks_of_day(int32_t ticks) {
  const int64_t now = static_cast<int64_t>(start_cycles_of_day_ / kCyclesPerTick) +
                      static_cast<int64_t>(cycles() / kCyclesPerTick);
  tick_adjust_ = floor_mod(ticks, kTicksPerDay) - now;
}

// The calendar follows the emulated clock from the time of day at start; a count set with
// biostime does not move it, as DOS keeps its own date and time.
int32_t Machine::calendar_seconds() {
  const uint64_t seconds = (start_cycles_of_day_ + cycles()) / kTimerHz;
  return static_cast<int32_t>(kDateSeconds + static_cast<int64_t>(seconds));
}

}  // namespace pc
