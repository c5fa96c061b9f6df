// The web back end's port to the core: the program on the page's own thread, in real time,
// giving the browser the thread whenever it naps and at least every few milliseconds while it
// runs. A blocking key read, a pause and a busy loop all become naps (tess_js_nap), so the
// page never freezes and the tab idles while the program waits for a key.
#pragma once

#include <cstdint>

#include "core/port.h"
#include "host/session.h"

namespace pc::web {

class WebAudio;

constexpr uint64_t cycles_of_ms(double ms) {
  return static_cast<uint64_t>(ms * kTimerHz / 1000.0);
}

// A program that runs on without waiting still gives the page the thread this often, so
// that a frame and the audio pump come in time.
constexpr uint64_t kYieldEveryCycles = cycles_of_ms(10);

class WebPort final : public Port {
 public:
  // Emulated time 0 is the page's clock at `start_ms`; the run starts at `start_of_day`
  // seconds after midnight.
  WebPort(double start_ms, uint32_t start_of_day, WebAudio* audio)
      : start_ms_(start_ms), start_of_day_(start_of_day), audio_(audio) {}

  ClockKind clock_kind() const override { return ClockKind::kReal; }
  uint64_t now() override;
  void nap(uint64_t until) override;
  uint32_t start_of_day() override { return start_of_day_; }
  bool shows_drawing() const override { return true; }
  bool yield_due(uint64_t now) override { return now - last_yield_ >= kYieldEveryCycles; }
  void waiting_for_person(bool waiting) override;
  void speaker_changed(const SpeakerChange& change) override;

  // The page's animation frame: true once after the program has run since the last call.
  bool take_activity();

 private:
  const double start_ms_;
  const uint32_t start_of_day_;
  WebAudio* audio_;
  uint64_t last_yield_ = 0;
  bool active_ = false;
};

// The web entry of the back-end table: the session's program on the page.
int run_web(Session& session);

}  // namespace pc::web
