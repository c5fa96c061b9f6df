// The window's side of the machine, called on the program's thread: real time, waits that
// sleep instead of spinning, drawing paced to the speed of the machines of the time, the key
// script typed at real time, and speaker changes handed to the audio device.
//
// The display and event thread talks to it only through wake() and take_activity().
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "host/keyscript.h"
#include "machine/machine.h"
#include "window_clock.h"

namespace pc {
class WavWriter;
}

namespace pc::sdl {

class AudioOut;

// Drawing speed: work units (segments, bars, characters) a second of wall time, and how far
// the program may run ahead before it is put to sleep.
constexpr uint64_t kDrawUnitsPerSecond = 6000;
constexpr uint64_t kPaceSlackCycles = cycles_of_ms(15);
// One call counts at most this much: the pace is for the growth of many small pieces (a
// curve's segments), and a single large piece, such as a picture copied to the screen,
// appears in one frame whatever it reports.
constexpr uint32_t kMaxUnitsPerCall = 1;
// A clock or keyboard poll repeated this many times with nothing else happening naps until
// the next tick or posted key, so busy pauses stay cheap. A clock poll may be watching the
// millisecond clock, so its naps start short and lengthen, up to a tick, while the polling
// goes on.
constexpr int kPollsBeforeNap = 50;
constexpr uint64_t kFirstPollNapCycles = cycles_of_ms(1);
constexpr uint64_t kLongestPollNapCycles = kCyclesPerTick;

// Where a drawing pace that started at `pace` (cycles; 0 = none yet) stands after `units`
// more work at time `now`: never behind real time, so idle time earns no burst. `units` is
// what one call reported, counted up to kMaxUnitsPerCall.
uint64_t advance_pace(uint64_t pace, uint64_t now, uint32_t units);

class WindowBackend final : public Backend {
 public:
  WindowBackend(const RealClock& clock, std::vector<ScriptKey> script);

  // Where speaker changes go besides the trace (either may be null).
  void set_speaker_outputs(AudioOut* audio, WavWriter* wav) {
    audio_ = audio;
    wav_ = wav;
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

  uint64_t now() override;
  void clock_polled() override;
  void sleep_until(uint64_t cycles) override;
  void keyboard_polled() override;
  void wait_key() override;
  void drew(uint32_t work_units) override;
  void speaker_changed(const SpeakerChange& change) override;

 private:
  // Sleeps until `deadline`, the next tick boundary, the next timed script key or a posted
  // event, then services the machine. True when a key arrived meanwhile.
  bool nap(uint64_t deadline);
  // Types the timed script keys whose time has come. True when it typed one.
  bool type_due_keys();
  uint64_t next_timed_due() const;
  void polled(bool clock);
  void quiet() {
    polls_ = 0;
    clock_in_streak_ = false;
    poll_nap_ = kFirstPollNapCycles;
  }

  const RealClock& clock_;
  std::vector<ScriptKey> script_;
  size_t script_pos_ = 0;
  uint64_t last_typed_ = 0;  // cycles the previous scripted key was typed at

  std::mutex wake_lock_;
  std::condition_variable wake_cv_;
  uint64_t wakes_ = 0;       // guarded by wake_lock_
  uint64_t wakes_seen_ = 0;  // program thread only

  std::atomic<bool> active_{false};
  std::atomic<bool> display_idle_{true};
  void (*signal_)(void*) = nullptr;
  void* signal_context_ = nullptr;

  int polls_ = 0;
  bool clock_in_streak_ = false;
  uint64_t poll_nap_ = kFirstPollNapCycles;
  uint64_t pace_ = 0;
  AudioOut* audio_ = nullptr;
  WavWriter* wav_ = nullptr;
};

}  // namespace pc::sdl
