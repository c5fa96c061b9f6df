#include "web_port.h"

#include <emscripten.h>

#include "web_audio.h"
#include "web_bridge.h"

namespace pc::web {
namespace {

double ms_of_cycles(uint64_t cycles) {
  return static_cast<double>(cycles) * 1000.0 / kTimerHz;
}

}  // namespace

uint64_t WebPort::now() {
  // Every platform call reads the clock: the program ran and may have drawn.
  if (!active_) {
    active_ = true;
    tess_js_want_frame();
  }
  const double elapsed = emscripten_get_now() - start_ms_;
  return elapsed > 0 ? cycles_of_ms(elapsed) : 0;
}

bool WebPort::take_activity() {
  const bool was = active_;
  active_ = false;
  return was;
}

void WebPort::nap(uint64_t until) {
  const uint64_t start = now();
  // A nap to now still gives the browser the thread, for a frame and the audio pump.
  tess_js_nap(until == KeyPlayer::kNever ? -1.0 : ms_of_cycles(until > start ? until - start : 0));
  last_yield_ = now();
}

void WebPort::waiting_for_person(bool waiting) {
  tess_js_waiting(waiting ? 1 : 0);
}

void WebPort::speaker_changed(const SpeakerChange& change) {
  if (audio_ != nullptr) audio_->change(change);
}

}  // namespace pc::web
