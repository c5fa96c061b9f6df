#include "window_port.h"

#include <algorithm>

#include "audio_out.h"
#include "host/key_player.h"

namespace pc::sdl {

WindowPort::WindowPort(const WindowClock& wall, uint32_t start_of_day)
    : wall_(wall), start_of_day_(start_of_day) {}

ClockMap WindowPort::map() const {
  std::lock_guard<std::mutex> guard(map_lock_);
  return map_;
}

void WindowPort::rebase(uint64_t emulated) {
  std::lock_guard<std::mutex> guard(map_lock_);
  map_.host = wall_.cycles();
  map_.emulated = emulated;
}

uint64_t WindowPort::EmulatedClock::cycles() const {
  return port_.map().emulated_at(port_.wall_.cycles());
}

bool WindowPort::EmulatedClock::wait_until(std::unique_lock<std::mutex>& lock,
                                           std::condition_variable& cv, uint64_t until,
                                           const std::function<bool()>& woken) const {
  const uint64_t wall = port_.map().host_at(until);
  // Paused, it looks again in a while: the map may start moving meanwhile.
  const uint64_t deadline = wall >= ClockMap::kNever ? port_.wall_.cycles() + kTimerHz / 100 : wall;
  return port_.wall_.wait_until(lock, cv, deadline, woken);
}

void WindowPort::wake() {
  {
    std::lock_guard<std::mutex> guard(wake_lock_);
    ++wakes_;
  }
  wake_cv_.notify_one();
}

void WindowPort::set_paused(bool paused) {
  {
    std::lock_guard<std::mutex> guard(map_lock_);
    if (map_.paused == paused) return;
    map_.set_paused(wall_.cycles(), paused);
  }
  paused_.store(paused);
  if (paused && audio_ != nullptr) audio_->restart();
  {
    std::lock_guard<std::mutex> guard(wake_lock_);
    ++map_changes_;
  }
  wake_cv_.notify_one();
}

void WindowPort::set_speed(int step) {
  step = std::clamp(step, kSlowest, kFastest);
  {
    std::lock_guard<std::mutex> guard(map_lock_);
    if (map_.speed == step) return;
    map_.set_speed(wall_.cycles(), step);
  }
  speed_.store(step);
  // Sound plays at the machine's own speed only; it comes back with the next tone.
  if (audio_ != nullptr) audio_->restart();
  {
    std::lock_guard<std::mutex> guard(wake_lock_);
    ++map_changes_;
  }
  wake_cv_.notify_one();
}

void WindowPort::nap(uint64_t until) {
  if (replaying_) {
    if (until != KeyPlayer::kNever) now_ = std::max(now_, until);
    return;
  }
  // A program that has fallen behind the host's clock by more than a little, before it
  // naps, is let off the lag rather than rushed through it.
  if (const ClockMap m = map();
      !m.paused && m.emulated_at(wall_.cycles()) > now_ + kMostLagCycles) {
    rebase(now_);
  }
  std::unique_lock<std::mutex> guard(wake_lock_);
  for (;;) {
    const ClockMap m = map();
    const uint64_t reached = m.emulated_at(wall_.cycles());
    if (reached >= until) {
      now_ = std::max(now_, until);
      break;
    }
    if (wakes_ != wakes_seen_) {
      now_ = std::max(now_, reached);
      break;
    }
    const uint64_t deadline = m.host_at(until);
    wall_.wait_until(guard, wake_cv_,
                     deadline >= ClockMap::kNever ? WindowClock::kNoDeadline : deadline,
                     [this] { return wakes_ != wakes_seen_ || map_changes_ != map_changes_seen_; });
    map_changes_seen_ = map_changes_;
  }
  wakes_seen_ = wakes_;
}

void WindowPort::set_replaying(bool replaying) {
  replaying_ = replaying;
  if (replaying) return;
  rebase(now_);
  if (audio_ != nullptr) audio_->restart();
  active_.store(false);
  signal_display();
}

void WindowPort::signal_display() {
  if (!active_.exchange(true) && signal_ != nullptr && display_idle_.load()) {
    signal_(signal_context_);
  }
}

void WindowPort::ran() {
  // One signal until the display takes it, and only when the display is not looking anyway.
  if (replaying_ || active_.load(std::memory_order_relaxed)) return;
  signal_display();
}

void WindowPort::flipped() {
  // The display, looking once a refresh while the program polls its clock, would else find
  // the new page only at its next look, a refresh late: it is woken to look at once. One
  // signal until it takes the flip; no nap of the program's is touched.
  if (replaying_) return;
  active_.store(true);
  if (!flip_.exchange(true) && signal_ != nullptr) signal_(signal_context_);
}

void WindowPort::notice(const std::string& line) {
  Port::notice(line);
  {
    std::lock_guard<std::mutex> guard(notice_lock_);
    notice_ = line;
  }
  // The display looks for it when it wakes; wake it if it waits for the program.
  active_.store(true);
  if (signal_ != nullptr && display_idle_.load()) signal_(signal_context_);
}

void WindowPort::say(const std::string& line) {
  {
    std::lock_guard<std::mutex> guard(notice_lock_);
    line_ = line;
  }
  active_.store(true);
  if (signal_ != nullptr && display_idle_.load()) signal_(signal_context_);
}

bool WindowPort::take(std::string* waiting, std::string* line) {
  std::lock_guard<std::mutex> guard(notice_lock_);
  if (waiting->empty()) return false;
  line->swap(*waiting);
  waiting->clear();
  return true;
}

void WindowPort::speaker_changed(const SpeakerChange& change) {
  if (audio_ != nullptr && speed_.load(std::memory_order_relaxed) == 0 &&
      !paused_.load(std::memory_order_relaxed)) {
    audio_->push(change);
  }
}

}  // namespace pc::sdl
