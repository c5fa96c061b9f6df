#include "window_backend.h"

#include <algorithm>

#include "audio_out.h"
#include "host/session.h"

namespace pc::sdl {

namespace {

uint64_t next_tick_boundary(uint64_t cycles) {
  return (cycles / kCyclesPerTick + 1) * kCyclesPerTick;
}

}  // namespace

WindowBackend::WindowBackend(const WindowClock& clock, KeyPlayer& keys)
    : clock_(clock), keys_(keys) {}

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

void WindowBackend::notice(const std::string& line) {
  Backend::notice(line);
  {
    std::lock_guard<std::mutex> guard(notice_lock_);
    notice_ = line;
  }
  // The display looks for it when it wakes; wake it if it waits for the program.
  active_.store(true);
  if (signal_ != nullptr && display_idle_.load()) signal_(signal_context_);
}

bool WindowBackend::take_notice(std::string* line) {
  std::lock_guard<std::mutex> guard(notice_lock_);
  if (notice_.empty()) return false;
  line->swap(notice_);
  notice_.clear();
  return true;
}

void WindowBackend::nap(uint64_t deadline) {
  const uint64_t now_cycles = clock_.cycles();
  const uint64_t until = std::min({deadline, next_tick_boundary(now_cycles), keys_.next_due()});
  {
    std::unique_lock<std::mutex> guard(wake_lock_);
    if (until > now_cycles) {
      clock_.wait_until(guard, wake_cv_, until, [this] { return wakes_ != wakes_seen_; });
    }
    wakes_seen_ = wakes_;
  }
  machine().service();  // delivers the ticks passed and posted keys; throws on quit
  type_due_keys();
}

void WindowBackend::polled(bool clock) {
  if (type_due_keys()) {
    quiet();
    return;
  }
  const uint64_t until = polls_.poll(clock, clock_.cycles());
  if (until != 0) nap(until);
}

void WindowBackend::clock_polled() {
  polled(true);
}

void WindowBackend::keyboard_polled() {
  polled(false);
}

void WindowBackend::sleep_until(uint64_t cycles) {
  quiet();
  // The sleep ends once a key has arrived, whichever call took it from the inbox: the
  // buffer is what counts, not which nap was woken.
  const Keyboard& keyboard = machine().keyboard;
  const int before = keyboard.size();
  type_due_keys();
  while (keyboard.size() <= before && clock_.cycles() < cycles) nap(cycles);
  pace_ = 0;
}

void WindowBackend::wait_key() {
  quiet();
  Keyboard& keyboard = machine().keyboard;
  for (;;) {
    type_due_keys();
    if (!keyboard.empty()) break;
    if (keys_.next_is_plain()) {
      keys_.type_plain(machine(), clock_.cycles());
      continue;
    }
    nap(KeyPlayer::kNever);
  }
  // Time spent waiting for the user earns the drawing no head start and no debt.
  pace_ = 0;
}

void WindowBackend::drew() {
  quiet();
  type_due_keys();
  const uint64_t now_cycles = clock_.cycles();
  pace_ = advance_pace(pace_, now_cycles);
  if (pace_ <= now_cycles + kPaceSlackCycles) return;
  while (clock_.cycles() < pace_) nap(pace_);
}

void WindowBackend::speaker_changed(const SpeakerChange& change) {
  if (audio_ != nullptr) audio_->push(change);
  if (session_ != nullptr) session_->speaker_changed(change);
}

}  // namespace pc::sdl
