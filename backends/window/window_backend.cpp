#include "window_backend.h"

#include <algorithm>
#include <limits>

#include "output/wav_writer.h"
#include "audio_out.h"

namespace pc::sdl {

namespace {

constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();

uint64_t next_tick_boundary(uint64_t cycles) {
  return (cycles / kCyclesPerTick + 1) * kCyclesPerTick;
}

}  // namespace

uint64_t advance_pace(uint64_t pace, uint64_t now, uint32_t units) {
  const uint64_t counted = std::min(units, kMaxUnitsPerCall);
  return std::max(pace, now) + counted * kTimerHz / kDrawUnitsPerSecond;
}

WindowBackend::WindowBackend(const RealClock& clock, std::vector<ScriptKey> script)
    : clock_(clock), script_(std::move(script)) {}

void WindowBackend::wake() {
  {
    std::lock_guard<std::mutex> guard(wake_lock_);
    ++wakes_;
  }
  wake_cv_.notify_one();
}

uint64_t WindowBackend::now() {
  // Every platform call reads the clock, so this is where the display learns that the
  // program ran and may have drawn; one signal until the display takes it, and only when
  // the display is not looking anyway.
  if (!active_.load(std::memory_order_relaxed) && !active_.exchange(true) && signal_ != nullptr &&
      display_idle_.load()) {
    signal_(signal_context_);
  }
  return clock_.cycles();
}

uint64_t WindowBackend::next_timed_due() const {
  if (script_pos_ >= script_.size() || !script_[script_pos_].timed) return kNever;
  return last_typed_ + cycles_of_ms(script_[script_pos_].after_ms);
}

bool WindowBackend::type_due_keys() {
  bool typed = false;
  for (uint64_t due = next_timed_due(); due != kNever && clock_.cycles() >= due;
       due = next_timed_due()) {
    // The next key counts from this one's due time, so a late wake-up does not stretch
    // the rest of the script.
    last_typed_ = due;
    machine().type_key(script_[script_pos_++].word);
    typed = true;
  }
  return typed;
}

bool WindowBackend::nap(uint64_t deadline) {
  const uint64_t now_cycles = clock_.cycles();
  const uint64_t until = std::min({deadline, next_tick_boundary(now_cycles), next_timed_due()});
  bool woken = false;
  {
    std::unique_lock<std::mutex> guard(wake_lock_);
    if (until > now_cycles) {
      woken = wake_cv_.wait_until(guard, clock_.time_of(until),
                                  [this] { return wakes_ != wakes_seen_; });
    } else {
      woken = wakes_ != wakes_seen_;
    }
    wakes_seen_ = wakes_;
  }
  const int before = machine().keyboard.size();
  machine().service();  // delivers the ticks passed and posted keys; throws on quit
  const bool typed = type_due_keys();
  return typed || (woken && machine().keyboard.size() != before);
}

void WindowBackend::polled(bool clock) {
  clock_in_streak_ = clock_in_streak_ || clock;
  if (type_due_keys()) {
    quiet();
    return;
  }
  if (++polls_ < kPollsBeforeNap) return;
  polls_ = 0;
  // A keyboard-only poll can sleep to the next tick: nothing it looks at changes before
  // then except a posted key, which wakes it.
  if (!clock_in_streak_) {
    nap(kNever);
    return;
  }
  nap(clock_.cycles() + poll_nap_);
  poll_nap_ = std::min(poll_nap_ * 2, kLongestPollNapCycles);
}

void WindowBackend::clock_polled() {
  polled(true);
}

void WindowBackend::keyboard_polled() {
  polled(false);
}

void WindowBackend::sleep_until(uint64_t cycles) {
  quiet();
  type_due_keys();
  while (clock_.cycles() < cycles) {
    if (nap(cycles)) break;
  }
  pace_ = 0;
}

void WindowBackend::wait_key() {
  quiet();
  Keyboard& keyboard = machine().keyboard;
  for (;;) {
    type_due_keys();
    if (!keyboard.empty()) break;
    if (script_pos_ < script_.size() && !script_[script_pos_].timed) {
      last_typed_ = clock_.cycles();
      machine().type_key(script_[script_pos_++].word);
      if (!keyboard.empty()) break;
      continue;
    }
    nap(kNever);
    if (!keyboard.empty()) break;
  }
  // Time spent waiting for the user earns the drawing no head start and no debt.
  pace_ = 0;
}

void WindowBackend::drew(uint32_t work_units) {
  quiet();
  type_due_keys();
  const uint64_t now_cycles = clock_.cycles();
  pace_ = advance_pace(pace_, now_cycles, work_units);
  if (pace_ <= now_cycles + kPaceSlackCycles) return;
  while (clock_.cycles() < pace_) nap(pace_);
}

void WindowBackend::speaker_changed(const SpeakerChange& change) {
  if (audio_ != nullptr) audio_->push(change);
  if (wav_ != nullptr) wav_->change(change);
}

}  // namespace pc::sdl
