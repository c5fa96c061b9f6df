// The web back end's port to the core: the program on the page's own thread. Emulated time
// is a counter that moves only in the core's naps, as in every back end; each nap gives the
// browser the thread (tess_js_nap) until the page's clock, mapped to emulated time at the
// speed the person sets, has come to the nap's end, or until a key, a quit or a transport
// request comes. A program that runs on without waiting still gives the page the thread
// every few milliseconds, so the page never freezes and the tab idles while the book waits.
#pragma once

#include <cstdint>
#include <string>

#include "core/clock_map.h"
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
// A program further behind the page's clock than this is let off the rest.
constexpr uint64_t kMostLagCycles = cycles_of_ms(100);

class WebPort final : public Port {
 public:
  // The page's clock reads 0 at `start_ms`; the run starts at `start_of_day` seconds after
  // midnight.
  WebPort(Machine& machine, double start_ms, uint32_t start_of_day, WebAudio* audio)
      : machine_(machine), start_ms_(start_ms), start_of_day_(start_of_day), audio_(audio) {}

  bool person() const override { return true; }
  uint64_t now() override { return now_; }
  const uint64_t* clock_counter() override { return &now_; }
  void nap(uint64_t until) override;
  uint32_t start_of_day() override { return start_of_day_; }
  void set_replaying(bool replaying) override;
  bool shows_drawing() const override { return true; }
  void ran() override;
  bool yield_due(uint64_t) override { return host_cycles() - last_yield_ >= kYieldEveryCycles; }
  void waiting_for_person(bool waiting) override;
  void speaker_changed(const SpeakerChange& change) override;
  void say(const std::string& line) override;

  // The page: a transport request was made; the nap under way ends.
  void wake() { woken_ = true; }
  void set_paused(bool paused);
  bool paused() const { return map_.paused; }
  void set_speed(int step);
  int speed() const { return map_.speed; }
  std::string clock_line() const { return map_.line(); }
  // Emulated time where the page's clock stands now, for the audio.
  uint64_t emulated_now() const { return map_.emulated_at(host_cycles()); }
  // The page's animation frame: true once after the program has run since the last call.
  bool take_activity();

 private:
  uint64_t host_cycles() const;
  bool interrupted() const { return woken_ || machine_.keys_posted() || machine_.quit_posted(); }
  void give_thread(double ms);

  Machine& machine_;
  const double start_ms_;
  const uint32_t start_of_day_;
  WebAudio* audio_;
  ClockMap map_;
  uint64_t now_ = 0;
  uint64_t last_yield_ = 0;
  bool replaying_ = false;
  bool woken_ = false;
  bool active_ = false;
};

// The web entry of the back-end table: the session's program on the page.
int run_web(Session& session);

}  // namespace pc::web
