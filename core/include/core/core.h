// The one protocol that runs the program for every back end: key waits, sleeps, clock and
// keyboard polls, drawing pace, the key script's keys, the keys a person types, snapshots on
// their triggers, the stop signals, and the transport (a step back to an earlier key wait,
// and forward again), over the small Port each back end supplies. The machine calls it on
// the program's thread; a back end only makes the port, then calls run().
//
// Every key that comes in is taken at a moment the core can name again: in its CALL-th call
// from the program (a poll, a sleep, a key wait, a drawing call), once NAP naps have ended,
// at emulated time CYCLES. Keys a person types are taken only right after a nap. The
// session keeps them as the run's recording, and a replay types each at its moment again,
// cutting the nap it came in after where the key cut it, so a replay is the run it was
// recorded from whatever the host's speed.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/pace.h"
#include "core/port.h"
#include "host/session.h"
#include "machine/machine.h"

namespace pc {

// What a person asks of the transport: back to the key wait before the current one, forward
// again to the next wait of the run that was stepped back from, back to the menu's key wait
// from which the part of the book under way was chosen.
enum class Transport { kNone, kBack, kForward, kMenu };

// A moment of the run that the host asked for, or one it must hear of, with the run's
// recording as it stands then (as --record writes it), from which a headless replay comes
// to that very moment: for the window's video recording, which starts and stops at them.
struct RunMark {
  enum class Kind {
    kAsked,    // request_mark() was called: the moment it was taken at
    kStepped,  // a step of the transport is about to start the program afresh
    kEnded,    // the program has ended
  };
  Kind kind = Kind::kAsked;
  uint64_t cycles = 0;
  std::string recording;
};

class Core final : public Backend {
 public:
  // Unpaced, a clock read or keyboard poll moves time on by one millisecond, so that a
  // polling loop always makes progress.
  static constexpr uint64_t kPollCycles = (kTimerHz + 999) / 1000;
  // With nobody to type and no key left to come on its own (the script used up, or a plain
  // key next that only a blocking read takes), a program that polls on for this long is
  // waiting for a key that will never come: the run ends as when it blocks then.
  static constexpr uint64_t kStallCycles = 600 * kTimerHz;

  Core(Session& session, Port& port);
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  // Attaches this core to the machine and starts the session's program from power-on at
  // the time of day the script states, else the port's; a back end whose program runs on
  // a thread of its own calls it before starting that thread, so that nothing it posts
  // meanwhile is lost to the reset.
  void start();
  // Runs the session's program on this core to its end (started first unless it was),
  // whatever ends it, detaches the core and returns the exit status (the session's: its
  // outputs completed). A step back starts the program afresh within it.
  int run();

  // Any thread: asks for a transport action, taken at the program's next nap; the caller
  // then wakes the port's nap.
  void request(Transport action) { request_.store(action); }
  bool paced() const { return paced_; }
  // Where marks go, on the program's thread; set before run().
  void set_mark_sink(std::function<void(const RunMark&)> sink) { mark_sink_ = std::move(sink); }
  // Any thread: asks for a mark of the moment the port's nap is woken at (once live again,
  // during a step's replay); the caller then wakes the nap, which goes on after it. Each
  // request gives one mark, in order.
  void request_mark() { marks_wanted_.fetch_add(1); }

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
  void key_typed(uint16_t word) override;
  void notice(const std::string& line) override { port_.notice(line); }

 private:
  // Every call that may wait or type begins here: the stop signal, the count of calls, the
  // recorded keys that came in at its start.
  void enter() {
    check_stop();
    ++calls_;
    if (keys_.next_is_recorded()) keys_.type_recorded(machine_, calls_ - 1, naps_);
    if (ran_) port_.ran();
  }
  // One nap of the port towards `target`, ending early at the next timed key or timed
  // snapshot, at the moment a recorded key came in, and at the next tick while a handler is
  // hooked, while the program is `polling` and always unpaced; then the snapshot, keys and
  // ticks that fell due.
  void step(uint64_t target, bool polling);
  // Steps until `target`; with `stop_at_key`, returns as soon as a key has been typed.
  void run_until(uint64_t target, bool stop_at_key);
  // A poll found nothing: paced, naps once the streak is long.
  void polled(bool clock);
  bool type_due_keys() { return keys_.type_due(machine_, now()); }
  void check_stop() {
    if (const int signal = stop_.load(std::memory_order_relaxed); signal != 0) [[unlikely]] {
      throw ProgramExit{port_.stopped_status(signal)};
    }
  }
  void check_stall(uint64_t now);
  // A transport action asked for: starts the program afresh towards the wait it names
  // (throws ProgramRestart), or says why there is none.
  void take_request();
  // The replay has come to the key wait it was for: live from here.
  void go_live();
  // Tells the mark sink of `kind` now, with the recording so far.
  void mark(RunMark::Kind kind);
  // The marks asked for, each of this moment.
  void take_marks();

  Session& session_;
  Port& port_;
  Machine& machine_;
  KeyPlayer& keys_;
  const SnapOn& snap_on_;
  const std::atomic<int>& stop_;  // the stop signal caught, looked at in every call
  const uint64_t* const counter_;
  const bool person_;
  const bool watched_;
  bool paced_ = false;
  bool ran_ = false;  // whether the port hears of every call (a display to signal)
  PollStreak polls_;
  uint64_t pace_ = 0;     // where the drawing pace stands (paced; 0: afresh)
  uint64_t calls_ = 0;    // calls that may wait or type, since the start
  uint64_t naps_ = 0;     // naps ended since the start
  bool in_wait_ = false;  // in a key wait, the key not yet come
  std::vector<uint16_t> posted_;
  std::atomic<Transport> request_{Transport::kNone};
  std::atomic<int> marks_wanted_{0};
  std::function<void(const RunMark&)> mark_sink_;
  bool replaying_ = false;
  uint64_t replay_to_ = 0;  // the key wait a replay goes live at
  bool started_ = false;
};

}  // namespace pc
