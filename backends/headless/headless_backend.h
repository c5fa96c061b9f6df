// The headless back end: no window and no audio device, a virtual clock that moves only when
// the program waits, keys from the script, and the session's outputs (snapshots at key waits
// and wherever --snap-on asks, the speaker into the WAV file). Everything it does depends on
// the command line alone, so the same run gives the same files, byte for byte.
#pragma once

#include <atomic>
#include <cstdint>

#include "host/session.h"
#include "machine/machine.h"

namespace pc {

class HeadlessBackend : public Backend {
 public:
  // A clock read or keyboard poll moves virtual time on by one millisecond, so that a polling
  // loop always makes progress.
  static constexpr uint64_t kPollCycles = (kTimerHz + 999) / 1000;
  // With no key left to come on its own (the script used up, or a plain key next that only a
  // blocking read takes), a program that polls on for this long is waiting for a key that
  // will never come: the run ends as when it blocks with the script used up.
  static constexpr uint64_t kStallCycles = 600 * kTimerHz;

  explicit HeadlessBackend(Session& session);
  HeadlessBackend(const HeadlessBackend&) = delete;
  HeadlessBackend& operator=(const HeadlessBackend&) = delete;

  uint64_t now() override { return now_; }
  const uint64_t* clock_counter() override { return &now_; }
  void clock_polled() override;
  void sleep_until(uint64_t cycles) override;
  void keyboard_polled() override;
  void wait_key() override;
  void drew() override;
  // Only snapshots on a timer see the screen between key waits, flips and mode sets.
  bool watches_drawing() override { return snap_on_.every_ms != 0; }
  void speaker_changed(const SpeakerChange& change) override;
  void mode_setting(uint8_t bios_mode) override;
  void display_flipped() override;

 private:
  // Moves the clock to `target`, delivering each timer tick at its own time and typing each
  // timed key at its due time; with `stop_at_key`, returns right after a key was typed.
  void advance_to(uint64_t target, bool stop_at_key);
  bool type_due_keys() { return keys_.type_due(machine_, now_); }
  void check_stop() {
    if (const int signal = stop_.load(std::memory_order_relaxed); signal != 0) {
      throw ProgramExit{128 + signal};
    }
  }
  void check_stall();

  Session& session_;
  Machine& machine_;
  KeyPlayer& keys_;
  const SnapOn& snap_on_;
  const std::atomic<int>& stop_;  // the stop signal caught, looked at in every call
  uint64_t next_every_ = 0;       // emulated time of the next "every" snapshot
  uint64_t now_ = 0;
};

// The headless entry of the back-end table.
int run_headless(Session& session);

}  // namespace pc
