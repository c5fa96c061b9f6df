#include "core/core.h"

#include "host/clip_range.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace pc {
namespace {

uint64_t next_tick_boundary(uint64_t cycles) {
  return (cycles / kCyclesPerTick + 1) * kCyclesPerTick;
}

}  // namespace

void Port::notice(const std::string& line) {
  std::fprintf(stderr, "tessellon: %s\n", line.c_str());
}

Core::Core(Session& session, Port& port)
    : session_(session),
      port_(port),
      machine_(session.machine()),
      keys_(session.keys()),
      snap_on_(session.snap_on()),
      stop_(Session::stop_flag()),
      counter_(port.clock_counter()),
      person_(port.person()),
      watched_(port.shows_drawing() || session.samples_screen()) {}

void Core::start() {
  const ScriptHeader& script = session_.script_header();
  paced_ = script.has_pace ? script.paced : port_.paced();
  ran_ = port_.shows_drawing();
  polls_.end();
  pace_ = 0;
  calls_ = 0;
  naps_ = 0;
  in_wait_ = false;
  machine_.attach(this);
  session_.start_program(script.has_clock ? script.clock_seconds : port_.start_of_day(), paced_);
  started_ = true;
}

int Core::run() {
  for (;;) {
    if (!started_) start();
    const int status = session_.run_program();
    started_ = false;
    if (!session_.restarting()) {
      if (replaying_) go_live();
      mark(RunMark::Kind::kEnded);
      machine_.attach(nullptr);
      return status;
    }
    replaying_ = true;
    port_.set_replaying(true);
    session_.set_replaying(true);
    // A quit asked for meanwhile still ends the run: power-on would forget it.
    const bool quit = machine_.quit_posted();
    start();
    if (quit) machine_.post_quit();
  }
}

void Core::key_typed(uint16_t word) {
  session_.key_came_in(calls_ == 0 ? 0 : calls_ - 1, naps_, now(), word);
}

void Core::take_marks() {
  for (int n = marks_wanted_.exchange(0); n > 0; --n) mark(RunMark::Kind::kAsked);
}

void Core::mark(RunMark::Kind kind) {
  if (!mark_sink_) return;
  RunMark mark;
  mark.kind = kind;
  mark.cycles = now();
  mark.recording = recording_text(session_.recording_header(), session_.recording());
  mark_sink_(mark);
}

void Core::check_stall(uint64_t now) {
  // A run that ends at a moment of its own ends however long it polls.
  if (person_ || keys_.next_is_timed() || now - keys_.last_due() < kStallCycles ||
      session_.run_end() != KeyPlayer::kNever) {
    return;
  }
  if (keys_.next_is_recorded() && !keys_.recorded_missed(calls_ - 1, naps_ + 1)) return;
  std::fputs(keys_.used_up()
                 ? "tessellon: the key script is used up and the program has run on for 10 "
                   "minutes of emulated time without ending\n"
                 : "tessellon: the program has polled for 10 minutes of emulated time without "
                   "reading the next scripted key\n",
             stderr);
  throw ProgramExit{3};
}

void Core::step(uint64_t target, bool polling) {
  const uint64_t start = now();
  const uint64_t call = calls_ - 1;
  // Where the nap ends for the program; the host's own moments (the outputs' samples of the
  // screen, a mark asked for) only interrupt it.
  uint64_t wakes =
      std::min({target, keys_.next_due(), keys_.recorded_cut(call, naps_ + 1), session_.run_end()});
  // Ticks passed while asleep are delivered on waking, each stamped with its own time, so
  // only a hooked handler, or a program polling the tick count, needs waking for them as
  // they come; an idle key wait then costs no wake-ups at all. Unpaced, the clock stops at
  // each one anyway, which costs nothing.
  if (!paced_ || polling || machine_.vector(0x1C) != nullptr) {
    wakes = std::min(wakes, next_tick_boundary(start));
  }
  // A replay whose keys ran out mid-wait: the person takes over from here.
  if (wakes == KeyPlayer::kNever && replaying_) go_live();
  if (wakes == KeyPlayer::kNever && !person_) {
    // Nothing will ever end this nap: a replay whose keys ran out mid-wait.
    std::fputs("tessellon: the program waits for a key and the key script is used up\n", stderr);
    throw ProgramExit{3};
  }
  // Only a key, a quit, a transport request or a stop ends the nap before its time. What else
  // interrupts it is the host's (a sample of the screen for the outputs, a mark, a wake-up
  // whose key an earlier nap took already): it is seen to where it falls and the nap goes
  // on, one nap still, so that a run counts its naps alike whatever its outputs and its
  // host, and a replay counts them as the run it replays did.
  for (;;) {
    port_.nap(std::max(std::min(wakes, session_.next_sample()), start));
    const uint64_t at = now();
    if (at >= wakes || machine_.keys_posted() || machine_.quit_posted() ||
        request_.load(std::memory_order_relaxed) != Transport::kNone ||
        stop_.load(std::memory_order_relaxed) != 0) {
      break;
    }
    if (at >= session_.next_sample()) session_.sample(at);
    if (marks_wanted_.load(std::memory_order_relaxed) != 0 && !replaying_) take_marks();
  }
  ++naps_;
  const uint64_t woke = now();
  // The screen as it stands when the time comes, before the tick or key due then.
  if (woke >= session_.next_sample()) session_.sample(woke);
  if (woke >= session_.run_end()) throw ProgramExit{0};
  if (keys_.next_is_recorded()) keys_.type_recorded(machine_, call, naps_);
  if (person_ && !replaying_ && machine_.keys_posted()) {
    posted_.clear();
    machine_.take_posted_keys(&posted_);
    // What a person types now makes a new run: the one stepped back from is gone.
    session_.drop_redo();
    for (uint16_t word : posted_) machine_.type_key(word);
  }
  keys_.type_due(machine_, woke);
  machine_.service();  // the ticks passed; throws on a quit
  if (marks_wanted_.load(std::memory_order_relaxed) != 0 && !replaying_) take_marks();
  if (request_.load(std::memory_order_relaxed) != Transport::kNone) take_request();
}

void Core::run_until(uint64_t target, bool stop_at_key) {
  const uint64_t typed = machine_.keys_typed();
  while (now() < target) {
    step(target, false);
    if (stop_at_key && machine_.keys_typed() != typed) return;
    check_stall(now());
  }
}

void Core::take_request() {
  const Transport action = request_.exchange(Transport::kNone);
  if (replaying_) return;
  // Back from a key wait goes to the wait before it, back from anywhere else to the wait
  // last passed; forward goes to the wait after the current one, or the next one ahead.
  const uint64_t begun = session_.key_waits();
  uint64_t target = 0;
  if (action == Transport::kMenu) {
    if (!session_.menu_wait_before(in_wait_ ? begun - 1 : begun, in_wait_, &target)) {
      port_.say("not in a part of the book chosen at the menu");
      return;
    }
  } else if (action == Transport::kBack) {
    if (begun < (in_wait_ ? 2u : 1u)) {
      port_.say("at the first step: nothing to go back to");
      return;
    }
    target = in_wait_ ? begun - 2 : begun - 1;
  } else {
    target = begun;
    if (target >= session_.waits_known()) {
      port_.say("at the last step taken: nothing to go forward to");
      return;
    }
  }
  if (!session_.replay_to(target)) return;
  // The run so far is told of before it is left for the replay.
  mark(RunMark::Kind::kStepped);
  replay_to_ = target;
  port_.say("step " + std::to_string(target + 1) + " of " + std::to_string(session_.waits_known()) +
            (action == Transport::kBack      ? " - back"
             : action == Transport::kForward ? " - forward"
                                             : " - the menu"));
  throw ProgramRestart{};
}

void Core::go_live() {
  replaying_ = false;
  session_.set_replaying(false);
  port_.set_replaying(false);
  // What sounds now is heard from now on, as it would have been.
  port_.speaker_changed({now(), machine_.speaker.sounding_hz()});
}

void Core::polled(bool clock) {
  if (type_due_keys()) {
    polls_.end();
    return;
  }
  const uint64_t t = now();
  if (const uint64_t until = polls_.poll(clock, t); until != 0) {
    step(until, true);
  } else if (port_.yield_due(t)) {
    step(t, true);
  }
}

void Core::clock_polled() {
  enter();
  if (paced_) return polled(true);
  type_due_keys();
  run_until(now() + kPollCycles, false);
}

void Core::keyboard_polled() {
  enter();
  if (paced_) return polled(false);
  if (type_due_keys()) return;
  run_until(now() + kPollCycles, true);
}

void Core::sleep_until(uint64_t cycles) {
  enter();
  polls_.end();
  // The sleep ends once a key has arrived, typed from the script or by a person.
  if (!type_due_keys()) run_until(cycles, true);
  pace_ = 0;
}

void Core::wait_key() {
  enter();
  polls_.end();
  // Time spent waiting earns the drawing no head start and no debt.
  pace_ = 0;
  // A timed key that fell due since the last call is there at once: no real wait.
  if (type_due_keys() || !machine_.keyboard.empty()) return;
  if (replaying_ && session_.key_waits() >= replay_to_) go_live();
  if (snap_on_.key) session_.snapshot(now(), "key");
  session_.key_wait(now());
  // Where a person may step back to the menu, the waits that show it are noted.
  if (person_) session_.note_menu_wait(shows_book_menu(machine_.video));
  // The wait proper is a call of its own, so that a key typed as it begins (a plain key of
  // the script) is told from one that came in before it began.
  ++calls_;
  if (keys_.next_is_recorded()) keys_.type_recorded(machine_, calls_ - 1, naps_);
  Keyboard& keyboard = machine_.keyboard;
  bool waiting = false;
  in_wait_ = true;
  while (keyboard.empty()) {
    if (keys_.next_is_plain()) {
      keys_.type_plain(machine_, now());
      continue;
    }
    if (keys_.used_up()) {
      // A run that ends at a moment of its own waits for it.
      if (!person_ && session_.run_end() == KeyPlayer::kNever) {
        in_wait_ = false;
        std::fputs("tessellon: the program waits for a key and the key script is used up\n",
                   stderr);
        throw ProgramExit{3};
      }
      if (!waiting) port_.waiting_for_person(true);
      waiting = true;
    }
    // Time runs on to the next timed key, with every tick on the way delivered, or until a
    // recorded key's moment, or a person types.
    run_until(keys_.next_due(), true);
    check_stop();
  }
  in_wait_ = false;
  if (waiting) port_.waiting_for_person(false);
}

void Core::drew() {
  enter();
  if (!paced_) return;
  polls_.end();
  type_due_keys();
  const uint64_t t = now();
  pace_ = advance_pace(pace_, t);
  if (pace_ > t + kPaceSlackCycles) {
    run_until(pace_, false);
  } else if (port_.yield_due(t)) {
    step(t, false);
  }
}

void Core::mode_setting(uint8_t) {
  if (snap_on_.mode) session_.snapshot(now(), "mode");
}

void Core::display_flipped() {
  if (snap_on_.flip) session_.snapshot(now(), "flip");
  port_.flipped();
}

void Core::speaker_changed(const SpeakerChange& change) {
  session_.speaker_changed(change);
  if (!replaying_) port_.speaker_changed(change);
}

}  // namespace pc
