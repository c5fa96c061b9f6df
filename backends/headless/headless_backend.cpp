/*
 * Runs a session on a virtual clock that moves only inside advance_to(). Polls, sleeps, drawing
 * and key waits first throw if a stop signal was caught; all but drawing then type the keys
 * already due and may advance the time. Snapshots are stamped with that same clock, and
 * run_headless() attaches the back end to the machine for the length of the run.
 */
#include "headless_backend.h"

#include <algorithm>
#include <cstdio>

namespace pc {

HeadlessBackend::HeadlessBackend(Session& session)
    : session_(session),
      machine_(session.machine()),
      keys_(session.keys()),
      snap_on_(session.snap_on()),
      stop_(Session::stop_flag()),
      next_every_(cycles_of_ms_ceil(snap_on_.every_ms)) {}

void HeadlessBackend::check_stall() {
  // A timed key still to come arrives as the clock moves, so it rules out a stall; otherwise the
  // limit counts from last_due().
  if (keys_.next_is_timed() || now_ - keys_.last_due() < kStallCycles) return;
  std::fputs(keys_.used_up()
                 ? "tessellon: the key script is used up and the program has run on for 10 "
                   "minutes of emulated time without ending\n"
                 : "tessellon: the program has polled for 10 minutes of emulated time without "
                   "reading the next scripted key\n",
             stderr);
  throw ProgramExit{3};
}

void HeadlessBackend::advance_to(uint64_t target, bool stop_at_key) {
  while (now_ < target) {
    // The next tick is strictly after now_, even when now_ lies exactly on one, so no tick is
    // stepped over.
    uint64_t next = std::min(target, (now_ / kCyclesPerTick + 1) * kCyclesPerTick);
    // A key may already be overdue; max() then keeps now_ where it is instead of turning the clock
    // back.
    next = std::max(now_, std::min(next, keys_.next_due()));
    if (snap_on_.every_ms != 0) next = std::min(next, next_every_);
    now_ = next;
    if (snap_on_.every_ms != 0 && now_ == next_every_) {
      // The screen as it stands when the time comes, before the tick or key due then.
      session_.snapshot(now_, "every");
      // The division recovers whole milliseconds from the rounded-up cycle count, so rounding does
      // not build up: at 50 ms with every_ms 50, the next is 100.
      next_every_ = cycles_of_ms_ceil(now_ * 1000 / kTimerHz + snap_on_.every_ms);
    }
    const bool typed = type_due_keys();
    machine_.service();
    if (typed && stop_at_key) return;
    check_stall();
  }
}

void HeadlessBackend::clock_polled() {
  check_stop();
  type_due_keys();
  advance_to(now_ + kPollCycles, false);
}

void HeadlessBackend::keyboard_polled() {
  check_stop();
  // A key just typed is there for this poll to find, so no time passes.
  if (type_due_keys()) return;
  advance_to(now_ + kPollCycles, true);
}

void HeadlessBackend::sleep_until(uint64_t cycles) {
  check_stop();
  if (type_due_keys()) return;
  advance_to(cycles, true);
}

void HeadlessBackend::drew() {
  check_stop();
}

void HeadlessBackend::wait_key() {
  check_stop();
  // A timed key that fell due since the last call is there at once: no real wait.
  if (type_due_keys()) return;
  if (snap_on_.key) session_.snapshot(now_, "key");
  while (machine_.keyboard.empty()) {
    if (keys_.used_up()) {
      std::fputs("tessellon: the program waits for a key and the key script is used up\n", stderr);
      throw ProgramExit{3};
    }
    if (keys_.next_is_plain()) {
      keys_.type_plain(machine_, now_);
    } else {
      // Time runs on to the key, with every tick on the way delivered.
      advance_to(keys_.next_due(), true);
      // When the key's due time is not after now_, advance_to() does nothing and this call types
      // it.
      type_due_keys();
    }
    check_stop();
  }
}

void HeadlessBackend::speaker_changed(const SpeakerChange& change) {
  session_.speaker_changed(change);
}

void HeadlessBackend::mode_setting(uint8_t) {
  if (snap_on_.mode) session_.snapshot(now_, "mode");
}

void HeadlessBackend::display_flipped() {
  if (snap_on_.flip) session_.snapshot(now_, "flip");
}

int run_headless(Session& session) {
  Machine& m = session.machine();
  HeadlessBackend backend(session);
  m.attach(&backend);
  m.set_start_of_day(session.options().clock_seconds);
  const int status = session.run_program();
  // The back end lives on this stack frame, so the machine must let go of it before the return.
  m.attach(nullptr);
  return status;
}

}  // namespace pc
