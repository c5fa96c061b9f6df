// The window's port to the core, called on the program's thread. Emulated time is a counter
// that moves only in the core's naps, as headless, so that a run does the same whatever the
// host's speed and its recording replays exactly; each nap waits until the host's clock,
// mapped to emulated time, has come to the nap's end, or until a key or a quit is posted.
// The map runs at the speed the person sets (a quarter to four times, or paused); a program
// that falls behind the host's clock is let off the lag rather than rushed.
//
// The display and event thread talks to it only through wake(), the transport's set_* and
// take_activity() / take_flip() / take_notice() / take_line().
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "core/clock_map.h"
#include "core/port.h"
#include "window_clock.h"

namespace pc::sdl {

class AudioOut;

class WindowPort final : public Port {
 public:
  static constexpr int kSlowest = ClockMap::kSlowest;
  static constexpr int kFastest = ClockMap::kFastest;
  // A program further behind the host's clock than this is let off the rest.
  static constexpr uint64_t kMostLagCycles = kTimerHz / 10;

  // `wall` is the host's clock, at 0 when the run starts; the run starts at `start_of_day`
  // seconds after midnight.
  WindowPort(const WindowClock& wall, uint32_t start_of_day);

  // Where speaker changes are played (null: nowhere, as with --mute).
  void set_audio(AudioOut* audio) { audio_ = audio; }
  // Called (on the program's thread) when the program runs again after the display last
  // took its activity: lets the display thread wake up and look at the card.
  void set_activity_signal(void (*signal)(void*), void* context) {
    signal_ = signal;
    signal_context_ = context;
  }
  // Any thread: emulated time where the host's clock stands now, for the audio device.
  const WindowClock& emulated_clock() const { return emulated_; }

  // Any thread: a key, a quit or a transport request was posted; cut the current nap short.
  void wake();
  // Any thread: pause or go on; the speed as a step (0: as the machines of the time, -2: a
  // quarter, 2: four times). Sound plays only at speed 0 and not paused.
  void set_paused(bool paused);
  bool paused() const { return paused_.load(); }
  void set_speed(int step);
  int speed() const { return speed_.load(); }
  // Any thread: what the host's line says of the clock now.
  std::string clock_line() const { return map().line(); }

  // Any thread: true once after the program has run since the previous call.
  bool take_activity() { return active_.exchange(false); }
  bool activity_pending() const { return active_.load(); }
  // Any thread: true once after the program has changed the page shown since the previous
  // call. The activity signal came with it, whether or not the display was idle.
  bool take_flip() { return flip_.exchange(false); }
  // Display thread: whether it is waiting for the program to run again, so that the
  // activity signal is wanted. While it looks at the card every frame, it is not.
  void set_display_idle(bool idle) { display_idle_.store(idle); }
  // Display thread: the line the program's layers had to say (a picture library that is
  // missing or damaged), once; false when there is none new.
  bool take_notice(std::string* line) { return take(&notice_, line); }
  // Display thread: the line about the transport the core had to say, once.
  bool take_line(std::string* line) { return take(&line_, line); }
  // Any thread: how many times the program has begun to wait for the person (its script
  // used up), for whoever drives the window by hand.
  uint64_t person_waits() const { return person_waits_.load(); }

  bool person() const override { return true; }
  uint64_t now() override { return now_; }
  const uint64_t* clock_counter() override { return &now_; }
  void nap(uint64_t until) override;
  uint32_t start_of_day() override { return start_of_day_; }
  void set_replaying(bool replaying) override;
  bool shows_drawing() const override { return true; }
  void ran() override;
  void flipped() override;
  void waiting_for_person(bool waiting) override {
    if (waiting) person_waits_.fetch_add(1);
  }
  void speaker_changed(const SpeakerChange& change) override;
  void notice(const std::string& line) override;
  void say(const std::string& line) override;
  // A stop signal closes the window as a click on its close box does.
  int stopped_status(int) const override { return 0; }

 private:
  class EmulatedClock final : public WindowClock {
   public:
    explicit EmulatedClock(const WindowPort& port) : port_(port) {}
    uint64_t cycles() const override;
    bool wait_until(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, uint64_t until,
                    const std::function<bool()>& woken) const override;

   private:
    const WindowPort& port_;
  };
  ClockMap map() const;
  // Restarts the map at `emulated` now, keeping its speed and pause.
  void rebase(uint64_t emulated);
  void signal_display();
  // Display thread: the line waiting in `waiting` (under notice_lock_), once.
  bool take(std::string* waiting, std::string* line);

  const WindowClock& wall_;
  const uint32_t start_of_day_;
  EmulatedClock emulated_{*this};
  uint64_t now_ = 0;  // program thread
  bool replaying_ = false;

  mutable std::mutex map_lock_;
  ClockMap map_;  // guarded by map_lock_: the host's clock mapped to emulated time
  std::atomic<bool> paused_{false};
  std::atomic<int> speed_{0};

  std::mutex wake_lock_;
  std::condition_variable wake_cv_;
  uint64_t wakes_ = 0;        // guarded by wake_lock_
  uint64_t wakes_seen_ = 0;   // guarded by wake_lock_
  uint64_t map_changes_ = 0;  // guarded by wake_lock_
  uint64_t map_changes_seen_ = 0;

  std::mutex notice_lock_;
  std::string notice_;  // guarded by notice_lock_; empty: none waiting
  std::string line_;    // guarded by notice_lock_

  std::atomic<uint64_t> person_waits_{0};
  std::atomic<bool> active_{false};
  std::atomic<bool> flip_{false};
  std::atomic<bool> display_idle_{true};
  void (*signal_)(void*) = nullptr;
  void* signal_context_ = nullptr;

  AudioOut* audio_ = nullptr;
};

}  // namespace pc::sdl
