// How the core paces the program on a clock that keeps real time: drawing at a steady number
// of calls a second, so a growing figure is seen growing, and polls repeated with nothing
// else happening put to sleep, so busy pauses stay cheap.
#pragma once

#include <algorithm>
#include <cstdint>

#include "machine/machine.h"

namespace pc {

// Drawing speed: drawing calls (a segment, a bar, a line of text, a fill, a picture) a second
// of wall time, and how far the program may run ahead before it is put to sleep.
constexpr uint64_t kDrawCallsPerSecond = 6000;
constexpr uint64_t kDrawCallCycles = kTimerHz / kDrawCallsPerSecond;
constexpr uint64_t kPaceSlackCycles = kTimerHz * 15 / 1000;
// A clock or keyboard poll repeated this many times with nothing else happening naps until
// the next tick or posted key. A clock poll may be watching the millisecond clock, so its
// naps start short and lengthen, up to a tick, while the polling goes on.
constexpr int kPollsBeforeNap = 50;
constexpr uint64_t kFirstPollNapCycles = kTimerHz / 1000;
constexpr uint64_t kLongestPollNapCycles = kCyclesPerTick;

// Where a drawing pace that stood at `pace` (cycles; 0 = none yet) stands after one more
// drawing call at time `now`: never behind real time, so idle time earns no burst.
inline uint64_t advance_pace(uint64_t pace, uint64_t now) {
  return std::max(pace, now) + kDrawCallCycles;
}

// A streak of polls with nothing else happening; anything else the program does ends it.
class PollStreak {
 public:
  void end() { *this = PollStreak{}; }

  // Counts one poll at `now`: 0 while the streak is short, else the time to nap until.
  uint64_t poll(bool clock, uint64_t now) {
    clock_ = clock_ || clock;
    if (++polls_ < kPollsBeforeNap) return 0;
    polls_ = 0;
    // A keyboard-only poll can sleep to the next tick: nothing it looks at changes before
    // then except a posted key, which wakes it.
    if (!clock_) return (now / kCyclesPerTick + 1) * kCyclesPerTick;
    const uint64_t until = now + nap_;
    nap_ = std::min(nap_ * 2, kLongestPollNapCycles);
    return until;
  }

 private:
  int polls_ = 0;
  bool clock_ = false;
  uint64_t nap_ = kFirstPollNapCycles;
};

}  // namespace pc
