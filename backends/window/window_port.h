// The window's side of the machine, called on the program's thread: time from the window
// clock, waits that sleep instead of spinning, drawing paced to the speed of the machines of
// the time, the key script typed as time passes, and speaker changes handed to the audio
// device and the session.
//
// The display and event thread talks to it only through wake() and take_activity().
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "host/key_player.h"
#include "machine/machine.h"
#include "real_time_pace.h"
#include "window_clock.h"

namespace pc {
class Session;
}

namespace pc::sdl {

class AudioOut;

class WindowBackend final : public Backend {
 public:
  WindowBackend(const WindowClock& clock, KeyPlayer& keys);

  // Where speaker changes go besides the trace (either may be null).
  void set_speaker_outputs(AudioOut* audio, Session* session) {
    audio_ = audio;
    session_ = session;
  }
  // Called (on the program's thread) when the program runs again after the display last
  // took its activity: lets the display thread wake up and look at the card.
  void set_activity_signal(void (*signal)(void*), void* context) {
    signal_ = signal;
    signal_context_ = context;
  }

  // Any thread: a key or quit was posted to the machine; cut the current wait short.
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

  uint64_t now() override;
  void notice(const std::string& line) override;
  void clock_polled() override;
  void sleep_until(uint64_t cycles) override;
  void keyboard_polled() override;
  void wait_key() override;
  void drew() override;
  void speaker_changed(const SpeakerChange& change) override;

 private:
  // Sleeps until `deadline`, the next tick boundary, the next timed script key or a wake,
  // then services the machine (ticks passed, posted keys) and types the keys due.
  void nap(uint64_t deadline);
  bool type_due_keys() { return keys_.type_due(machine(), clock_.cycles()); }
  void polled(bool clock);
  void quiet() { polls_.end(); }

  const WindowClock& clock_;
  KeyPlayer& keys_;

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

  PollStreak polls_;
  uint64_t pace_ = 0;
  AudioOut* audio_ = nullptr;
  Session* session_ = nullptr;
};

}  // namespace pc::sdl
