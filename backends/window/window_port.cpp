#include "window_port.h"

#include "audio_out.h"

namespace pc::sdl {

void WindowPort::wake() {
  {
    std::lock_guard<std::mutex> guard(wake_lock_);
    ++wakes_;
  }
  wake_cv_.notify_one();
}

uint64_t WindowPort::now() {
  // Every platform call reads the clock, so this is where the display learns that the
  // program ran and may have drawn; one signal until the display takes it, and only when
  // the display is not looking anyway.
  if (!active_.load(std::memory_order_relaxed) && !active_.exchange(true) && signal_ != nullptr &&
      display_idle_.load()) {
    signal_(signal_context_);
  }
  return clock_.cycles();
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

bool WindowPort::take_notice(std::string* line) {
  std::lock_guard<std::mutex> guard(notice_lock_);
  if (notice_.empty()) return false;
  line->swap(notice_);
  notice_.clear();
  return true;
}

void WindowPort::nap(uint64_t until) {
  std::unique_lock<std::mutex> guard(wake_lock_);
  if (until > clock_.cycles()) {
    clock_.wait_until(guard, wake_cv_, until, [this] { return wakes_ != wakes_seen_; });
  }
  wakes_seen_ = wakes_;
}

void WindowPort::speaker_changed(const SpeakerChange& change) {
  if (audio_ != nullptr) audio_->push(change);
}

}  // namespace pc::sdl
