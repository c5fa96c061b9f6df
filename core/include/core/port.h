// What a back end supplies to the core that runs the program on it: a clock, a nap that a
// key or a stop can cut short, and hooks for what the program shows and plays. Everything
// else a run needs (key waits, sleeps, polls, drawing pace, the key script's timed keys,
// snapshots, the outputs) the core does the same way for every back end.
#pragma once

#include <cstdint>
#include <string>

#include "machine/machine.h"

namespace pc {

// How a back end's clock runs, which settles how the core paces the program on it.
enum class ClockKind {
  // Moves only when the program waits, and only the key script types: a poll moves time on
  // a little so that a polling loop makes progress, drawing costs no time, and a wait that
  // the script cannot end ends the run.
  kVirtual,
  // Follows the wall: drawing is paced so that a growing figure is seen growing, polls
  // repeated with nothing else happening nap, and a person may type at any moment.
  kReal,
};

class Port {
 public:
  virtual ~Port() = default;

  virtual ClockKind clock_kind() const = 0;
  // Emulated time now, in timer input cycles since the run started.
  virtual uint64_t now() = 0;
  // A clock that is a plain counter, moved only by nap(), may be handed out here: the
  // machine then reads it at every platform call instead of calling now().
  virtual const uint64_t* clock_counter() { return nullptr; }
  // Waits until emulated time `until` (KeyPlayer::kNever: no end), or less when a key is
  // posted to the machine or the run is to stop. A virtual clock moves to `until` at once.
  virtual void nap(uint64_t until) = 0;
  // The time of day the run starts at, in seconds after midnight.
  virtual uint32_t start_of_day() = 0;

  // Whether a display looks at the card while the program draws, rather than only at key
  // waits and the moments snapshots are asked for.
  virtual bool shows_drawing() const { return false; }
  // Whether the program, running on without waiting since it last napped, should give the
  // thread back for a moment (a back end that shares its thread with the program).
  virtual bool yield_due(uint64_t now) {
    (void)now;
    return false;
  }
  // The program waits for a key that only a person can give (the script is used up): true
  // as the wait begins, false once a key ends it.
  virtual void waiting_for_person(bool waiting) { (void)waiting; }
  // The speaker changed (already stamped), for a back end that plays it.
  virtual void speaker_changed(const SpeakerChange& change) { (void)change; }
  // One line about the machine's files for the person at the machine; standard error by
  // default.
  virtual void notice(const std::string& line);
  // The exit status of a run that a stop signal ends.
  virtual int stopped_status(int signal) const { return 128 + signal; }
};

}  // namespace pc
