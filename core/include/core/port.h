// What a back end supplies to the core that runs the program on it: a clock, a nap that a
// key or a stop can cut short, and hooks for what the program shows and plays. Everything
// else a run needs (key waits, sleeps, polls, drawing pace, the key script's keys, the keys a
// person types, recordings and replays, snapshots, the outputs) the core does the same way
// for every back end.
#pragma once

#include <cstdint>
#include <string>

#include "machine/machine.h"

namespace pc {

class Port {
 public:
  virtual ~Port() = default;

  // Whether a person may type at any moment: a wait that the key script cannot end then
  // waits for them, where without one it ends the run.
  virtual bool person() const = 0;
  // Whether the program is drawn at a person's pace by default: drawing paced so that a
  // growing figure is seen growing, polls repeated with nothing else happening napping; else
  // drawing costs no time and every poll moves time on a millisecond. A recording states the
  // pace it was made at, and its replay keeps that pace on any back end.
  virtual bool paced() const { return person(); }

  // Emulated time now, in timer input cycles since the run started. It moves only in nap().
  virtual uint64_t now() = 0;
  // A clock that is a plain counter may be handed out here: the machine then reads it at
  // every platform call instead of calling now().
  virtual const uint64_t* clock_counter() { return nullptr; }
  // Moves emulated time to `until`, taking as long as the host's clock says (the window,
  // the page) or no time at all (headless, and any back end while it replays). It ends
  // earlier only when a key is posted to the machine, a quit is posted, or a transport
  // request is made; emulated time then stands where the host's clock had brought it.
  virtual void nap(uint64_t until) = 0;
  // The time of day a run starts at, in seconds after midnight.
  virtual uint32_t start_of_day() = 0;

  // While true, the program replays a recording up to a key wait as fast as it goes: naps
  // take no time, and nothing is shown or played. When it turns false the back end shows
  // the card as it is and goes on in step with its clock from the emulated time now.
  virtual void set_replaying(bool replaying) { (void)replaying; }
  // Whether a display looks at the card while the program draws, rather than only at key
  // waits and the moments snapshots are asked for.
  virtual bool shows_drawing() const { return false; }
  // The program made a call that may wait: it has run and may have drawn.
  virtual void ran() {}
  // The program has just changed the page shown, for a display that looks at the card once
  // a refresh while the program runs: it can look at once rather than at its next look.
  virtual void flipped() {}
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
  // A short line about what the host did (a step back, a pause), shown over the picture for
  // a moment and never on the card; nothing by default.
  virtual void say(const std::string& line) { (void)line; }
  // The exit status of a run that a stop signal ends.
  virtual int stopped_status(int signal) const { return 128 + signal; }
};

}  // namespace pc
