// How a back end that keeps time with a host's clock (the window, the page) maps that clock
// to emulated time: from a starting pair of moments on, at a speed of a quarter to four
// times, or standing still while paused. The program's own clock moves only in naps; the
// map says how long a nap takes on the host.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "machine/machine.h"

namespace pc {

struct ClockMap {
  // Speeds are steps of two from a quarter to four times.
  static constexpr int kSlowest = -2;
  static constexpr int kFastest = 2;
  // Host times from here on are taken as never: a thousand years of cycles.
  static constexpr uint64_t kNever = 1000ull * 365 * 24 * 3600 * kTimerHz;

  uint64_t host = 0;      // host's time at the start, in cycles of the host's clock
  uint64_t emulated = 0;  // emulated time then
  int speed = 0;
  bool paused = false;

  // Emulated time at the host's time `at`.
  uint64_t emulated_at(uint64_t at) const {
    if (paused || at <= host) return emulated;
    const uint64_t passed = at - host;
    return emulated + (speed >= 0 ? passed << speed : passed >> -speed);
  }
  // The host's time at which emulated `until` comes (rounded up, so never before it);
  // kNever while paused or for a moment that never comes.
  uint64_t host_at(uint64_t until) const {
    if (paused || until >= kNever) return kNever;
    if (until <= emulated) return host;
    const uint64_t ahead = until - emulated;
    return host + (speed >= 0 ? (ahead + (uint64_t{1} << speed) - 1) >> speed : ahead << -speed);
  }
  // From the host's time `at` on, with emulated time where it stands then.
  void restart_at(uint64_t at) {
    emulated = emulated_at(at);
    host = at;
  }
  void set_speed(uint64_t at, int step) {
    restart_at(at);
    speed = std::clamp(step, kSlowest, kFastest);
  }
  void set_paused(uint64_t at, bool pause) {
    restart_at(at);
    paused = pause;
  }
  // What the host's line says of the clock: "paused", or the speed, and that sound plays
  // at the machine's own speed only.
  std::string line() const {
    static const char* const kSpeeds[] = {"1/4", "1/2", "1", "2", "4"};
    if (paused) return "paused";
    return std::string("speed ") + kSpeeds[speed - kSlowest] + (speed == 0 ? "" : ", no sound");
  }
};

}  // namespace pc
