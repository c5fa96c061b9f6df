// The web back end: the program on the page's own thread, in real time, giving the browser
// the thread whenever it waits and at least once a frame while it runs. A blocking key read,
// a pause and a busy loop all become naps (tess_js_nap), so the page never freezes and the
// tab idles while the program waits for a key.
#pragma once

#include <cstdint>
#include <vector>

#include "host/key_player.h"
#include "host/keyscript.h"
#include "machine/machine.h"
#include "real_time_pace.h"

namespace pc::web {

class WebAudio;

constexpr uint64_t cycles_of_ms(double ms) {
  return static_cast<uint64_t>(ms * kTimerHz / 1000.0);
}

// A program that runs on without waiting still gives the page the thread this often, so
// that a frame and the audio pump come in time.
constexpr uint64_t kYieldEveryCycles = cycles_of_ms(10);
class WebBackend final : public Backend {
 public:
  WebBackend(double start_ms, std::vector<ScriptKey> script, WebAudio* audio);

  uint64_t now() override;
  void clock_polled() override;
  void sleep_until(uint64_t cycles) override;
  void keyboard_polled() override;
  void wait_key() override;
  void drew() override;
  void speaker_changed(const SpeakerChange& change) override;

  // The page's animation frame: true once after the program has run since the last call.
  bool take_activity();

 private:
  // Naps until `deadline` (cycles), the next tick when a handler is hooked, the next timed
  // script key or a key from the page, then services the machine.
  void nap(uint64_t deadline);
  void yield_if_due();
  bool type_due_keys() { return keys_.type_due(machine(), now()); }
  void polled(bool clock);
  void quiet();

  double start_ms_;
  KeyPlayer keys_;
  WebAudio* audio_;
  uint64_t last_yield_ = 0;
  bool active_ = false;
  PollStreak polls_;
  uint64_t pace_ = 0;
};

}  // namespace pc::web
