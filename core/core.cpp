#include "core/core.h"

#include <algorithm>
#include <cstdio>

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
      virtual_(port.clock_kind() == ClockKind::kVirtual),
      watched_(port.shows_drawing() || session.samples_screen()) {}

void Core::start() {
  polls_.end();
  pace_ = 0;
  machine_.attach(this);
  session_.start_program(port_.start_of_day());
  started_ = true;
}

int Core::run() {
  if (!started_) start();
  const int status = session_.run_program();
  machine_.attach(nullptr);
  started_ = false;
  return status;
}

void Core::check_stall(uint64_t now) {
  if (!virtual_ || keys_.next_is_timed() || now - keys_.last_due() < kStallCycles) return;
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
  uint64_t until = std::min(target, keys_.next_due());
  // Ticks passed while asleep are delivered on waking, each stamped with its own time, so
  // only a hooked handler, or a program polling the tick count, needs waking for them as
  // they come; an idle key wait then costs no wake-ups at all. A virtual clock stops at each
  // one anyway, which costs nothing.
  if (virtual_ || polling || machine_.vector(0x1C) != nullptr) {
    until = std::min(until, next_tick_boundary(start));
  }
  until = std::min(until, session_.next_sample());
  port_.nap(std::max(until, start));
  const uint64_t woke = now();
  // The screen as it stands when the time comes, before the tick or key due then.
  if (woke >= session_.next_sample()) session_.sample(woke);
  keys_.type_due(machine_, woke);
  machine_.service();  // the ticks passed and the keys posted; throws on a quit
}

void Core::run_until(uint64_t target, bool stop_at_key) {
  const uint64_t typed = machine_.keys_typed();
  while (now() < target) {
    step(target, false);
    if (stop_at_key && machine_.keys_typed() != typed) return;
    check_stall(now());
  }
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
  check_stop();
  if (!virtual_) return polled(true);
  type_due_keys();
  run_until(now() + kPollCycles, false);
}

void Core::keyboard_polled() {
  check_stop();
  if (!virtual_) return polled(false);
  if (type_due_keys()) return;
  run_until(now() + kPollCycles, true);
}

void Core::sleep_until(uint64_t cycles) {
  check_stop();
  polls_.end();
  // The sleep ends once a key has arrived, typed from the script or posted by the back end.
  if (!type_due_keys()) run_until(cycles, true);
  pace_ = 0;
}

void Core::wait_key() {
  check_stop();
  polls_.end();
  // Time spent waiting earns the drawing no head start and no debt.
  pace_ = 0;
  // A timed key that fell due since the last call is there at once: no real wait.
  if (type_due_keys()) return;
  if (snap_on_.key) session_.snapshot(now(), "key");
  session_.key_wait(now());
  Keyboard& keyboard = machine_.keyboard;
  bool waiting = false;
  while (keyboard.empty()) {
    if (keys_.next_is_plain()) {
      keys_.type_plain(machine_, now());
      continue;
    }
    if (keys_.used_up()) {
      if (virtual_) {
        std::fputs("tessellon: the program waits for a key and the key script is used up\n",
                   stderr);
        throw ProgramExit{3};
      }
      if (!waiting) port_.waiting_for_person(true);
      waiting = true;
    }
    // Time runs on to the next timed key, with every tick on the way delivered, or until a
    // person types.
    run_until(keys_.next_due(), true);
    check_stop();
  }
  if (waiting) port_.waiting_for_person(false);
}

void Core::drew() {
  check_stop();
  if (virtual_) return;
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
}

void Core::speaker_changed(const SpeakerChange& change) {
  session_.speaker_changed(change);
  port_.speaker_changed(change);
}

}  // namespace pc
