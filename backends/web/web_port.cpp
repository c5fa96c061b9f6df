#include "web_port.h"

#include <emscripten.h>

#include <algorithm>

#include "web_audio.h"
#include "web_bridge.h"

namespace pc::web {

uint64_t WebPort::host_cycles() const {
  const double elapsed = emscripten_get_now() - start_ms_;
  return elapsed > 0 ? cycles_of_ms(elapsed) : 0;
}

void WebPort::give_thread(double ms) {
  tess_js_nap(ms);
  last_yield_ = host_cycles();
}

void WebPort::nap(uint64_t until) {
  if (replaying_) {
    if (until != KeyPlayer::kNever) now_ = std::max(now_, until);
    // A long replay still lets the page breathe now and then.
    if (host_cycles() - last_yield_ >= 5 * kYieldEveryCycles) give_thread(0);
    return;
  }
  // A program that has fallen behind the page's clock by more than a little, before it
  // naps, is let off the lag rather than rushed through it.
  if (!map_.paused && map_.emulated_at(host_cycles()) > now_ + kMostLagCycles) {
    map_.host = host_cycles();
    map_.emulated = now_;
  }
  for (;;) {
    const uint64_t host = host_cycles();
    const uint64_t reached = map_.emulated_at(host);
    if (reached >= until) {
      now_ = std::max(now_, until);
      // A nap to a moment already come still gives the browser the thread when it is time.
      if (host - last_yield_ >= kYieldEveryCycles) give_thread(0);
      break;
    }
    if (interrupted()) {
      now_ = std::max(now_, reached);
      break;
    }
    const uint64_t at = map_.host_at(until);
    give_thread(at >= ClockMap::kNever ? -1.0 : static_cast<double>(at - host) * 1000.0 / kTimerHz);
  }
  woken_ = false;
}

void WebPort::set_replaying(bool replaying) {
  replaying_ = replaying;
  if (replaying) return;
  map_.host = host_cycles();
  map_.emulated = now_;
  if (audio_ != nullptr) audio_->restart(now_);
  active_ = false;
  ran();
}

void WebPort::set_paused(bool paused) {
  map_.set_paused(host_cycles(), paused);
  if (audio_ != nullptr) audio_->restart(emulated_now());
}

void WebPort::set_speed(int step) {
  map_.set_speed(host_cycles(), step);
  if (audio_ != nullptr) audio_->restart(emulated_now());
}

void WebPort::ran() {
  // The program ran and may have drawn: the page wants a frame.
  if (replaying_ || active_) return;
  active_ = true;
  tess_js_want_frame();
}

bool WebPort::take_activity() {
  const bool was = active_;
  active_ = false;
  return was;
}

void WebPort::waiting_for_person(bool waiting) {
  tess_js_waiting(waiting ? 1 : 0);
}

void WebPort::speaker_changed(const SpeakerChange& change) {
  // Sound plays at the machine's own speed only.
  if (audio_ != nullptr && map_.speed == 0 && !map_.paused) audio_->change(change);
}

void WebPort::say(const std::string& line) {
  tess_js_say(line.c_str());
}

}  // namespace pc::web
