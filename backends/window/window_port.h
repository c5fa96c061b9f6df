// The window's port to the core, called on the program's thread: time from the window clock,
// naps on a condition variable that a posted key, a quit or a stop cuts short, speaker
// changes handed to the audio device, and the display told when the program ran.
//
// The display and event thread talks to it only through wake(), take_activity() and
// take_notice().
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "core/port.h"
#include "window_clock.h"

namespace pc::sdl {

class AudioOut;

class WindowPort final : public Port {
 public:
  // The run starts at `start_of_day` seconds after midnight (the host's time of day).
  WindowPort(const WindowClock& clock, uint32_t start_of_day)
      : clock_(clock), start_of_day_(start_of_day) {}

  // Where speaker changes are played (null: nowhere, as with --mute).
  void set_audio(AudioOut* audio) { audio_ = audio; }
  // Called (on the program's thread) when the program runs again after the display last
  // took its activity: lets the display thread wake up and look at the card.
  void set_activity_signal(void (*signal)(void*), void* context) {
    signal_ = signal;
    signal_context_ = context;
  }

  // Any thread: a key or quit was posted to the machine; cut the current nap short.
  void wake();
  // Any thread: true once after the program has run since the previous call.
  bool take_activity() { return active_.exchange(false); }
  bool activity_pending() const { return active_.load(); }
  // Display thread: whether it is waiting for the program to run again, so that the
  // activity signal is wanted. While it looks at the card every frame, it is not.
  void set_display_idle(bool idle) { display_idle_.store(idle); }
  // Display thread: the line the program's layers had to say (a picture library that is
  // missing or damaged), once; false when there is none new.
  bool take_notice(std::string* line);

  ClockKind clock_kind() const override { return ClockKind::kReal; }
  uint64_t now() override;
  void nap(uint64_t until) override;
  uint32_t start_of_day() override { return start_of_day_; }
  bool shows_drawing() const override { return true; }
  void speaker_changed(const SpeakerChange& change) override;
  void notice(const std::string& line) override;
  // A stop signal closes the window as a click on its close box does.
  int stopped_status(int) const override { return 0; }

 private:
  const WindowClock& clock_;
  const uint32_t start_of_day_;

  std::mutex wake_lock_;
  std::condition_variable wake_cv_;
  uint64_t wakes_ = 0;       // guarded by wake_lock_
  uint64_t wakes_seen_ = 0;  // guarded by wake_lock_

  std::mutex notice_lock_;
  std::string notice_;  // guarded by notice_lock_; empty: none waiting

  std::atomic<bool> active_{false};
  std::atomic<bool> display_idle_{true};
  void (*signal_)(void*) = nullptr;
  void* signal_context_ = nullptr;

  AudioOut* audio_ = nullptr;
};

}  // namespace pc::sdl
