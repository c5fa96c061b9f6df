// The one protocol that runs the program for every back end: key waits, sleeps, clock and
// keyboard polls, drawing pace, the key script's plain and timed keys, snapshots on their
// triggers and the stop signals, over the small Port each back end supplies. The machine
// calls it on the program's thread; a back end only makes the port, then calls run().
#pragma once

#include <atomic>
#include <cstdint>

#include "core/pace.h"
#include "core/port.h"
#include "host/session.h"
#include "machine/machine.h"

namespace pc {

class Core final : public Backend {
 public:
  // On a virtual clock a clock read or keyboard poll moves time on by one millisecond, so
  // that a polling loop always makes progress.
  static constexpr uint64_t kPollCycles = (kTimerHz + 999) / 1000;
  // On a virtual clock, with no key left to come on its own (the script used up, or a plain
  // key next that only a blocking read takes), a program that polls on for this long is
  // waiting for a key that will never come: the run ends as when it blocks then.
  static constexpr uint64_t kStallCycles = 600 * kTimerHz;

  Core(Session& session, Port& port);
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  // Attaches this core to the machine and starts the session's program from power-on at
  // the port's time of day; a back end whose program runs on a thread of its own calls it
  // before starting that thread, so that nothing it posts meanwhile is lost to the reset.
  void start();
  // Runs the session's program on this core to its end (started first unless it was),
  // whatever ends it, detaches the core and returns the exit status (the session's: its
  // outputs completed).
  int run();

  uint64_t now() override { return counter_ != nullptr ? *counter_ : port_.now(); }
  const uint64_t* clock_counter() override { return counter_; }
  void clock_polled() override;
  void sleep_until(uint64_t cycles) override;
  void keyboard_polled() override;
  void wait_key() override;
  void drew() override;
  bool watches_drawing() override { return watched_; }
  void mode_setting(uint8_t bios_mode) override;
  void display_flipped() override;
  void speaker_changed(const SpeakerChange& change) override;
  void notice(const std::string& line) override { port_.notice(line); }

 private:
  // One nap of the port towards `target`, ending early at the next timed key or timed
  // snapshot, and at the next tick while a handler is hooked, while the program is
  // `polling` and always on a virtual clock; then the snapshot, keys and ticks that fell
  // due.
  void step(uint64_t target, bool polling);
  // Steps until `target`; with `stop_at_key`, returns as soon as a key has been typed.
  void run_until(uint64_t target, bool stop_at_key);
  // A poll found nothing: on a real clock, naps once the streak is long.
  void polled(bool clock);
  bool type_due_keys() { return keys_.type_due(machine_, now()); }
  void check_stop() {
    if (const int signal = stop_.load(std::memory_order_relaxed); signal != 0) [[unlikely]] {
      throw ProgramExit{port_.stopped_status(signal)};
    }
  }
  void check_stall(uint64_t now);

  Session& session_;
  Port& port_;
  Machine& machine_;
  KeyPlayer& keys_;
  const SnapOn& snap_on_;
  const std::atomic<int>& stop_;  // the stop signal caught, looked at in every call
  const uint64_t* const counter_;
  const bool virtual_;
  const bool watched_;
  PollStreak polls_;
  uint64_t pace_ = 0;  // where the drawing pace stands (real clock; 0: afresh)
  bool started_ = false;
};

}  // namespace pc
