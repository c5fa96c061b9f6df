#include "web_backend.h"

#include <emscripten.h>

#include <algorithm>

#include "web_audio.h"
#include "web_bridge.h"

namespace pc::web {
namespace {

constexpr uint64_t kNever = KeyPlayer::kNever;

double ms_of_cycles(uint64_t cycles) {
  return static_cast<double>(cycles) * 1000.0 / kTimerHz;
}

}  // namespace

WebBackend::WebBackend(double start_ms, std::vector<ScriptKey> script, WebAudio* audio)
    : start_ms_(start_ms), keys_(std::move(script)), audio_(audio) {}

uint64_t WebBackend::now() {
  // Every platform call reads the clock: the program ran and may have drawn.
  if (!active_) {
    active_ = true;
    tess_js_want_frame();
  }
  const double elapsed = emscripten_get_now() - start_ms_;
  return elapsed > 0 ? cycles_of_ms(elapsed) : 0;
}

bool WebBackend::take_activity() {
  const bool was = active_;
  active_ = false;
  return was;
}

void WebBackend::nap(uint64_t deadline) {
  const uint64_t start = now();
  uint64_t until = std::min(deadline, keys_.next_due());
  // Ticks passed while asleep are delivered on waking, each with its own stamp; only a hooked
  // handler needs waking for them as they come.
  if (machine().vector(0x1C) != nullptr) {
    until = std::min(until, (start / kCyclesPerTick + 1) * kCyclesPerTick);
  }
  tess_js_nap(until == kNever ? -1.0 : ms_of_cycles(until > start ? until - start : 0));
  last_yield_ = now();
  machine().service();  // the ticks passed and the keys the page posted; throws on quit
  type_due_keys();
}

void WebBackend::yield_if_due() {
  if (now() - last_yield_ >= kYieldEveryCycles) nap(0);
}

void WebBackend::quiet() {
  polls_.end();
}

void WebBackend::polled(bool clock) {
  if (type_due_keys()) {
    quiet();
    return;
  }
  const uint64_t until = polls_.poll(clock, now());
  if (until != 0) {
    nap(until);
  } else {
    yield_if_due();
  }
}

void WebBackend::clock_polled() {
  polled(true);
}

void WebBackend::keyboard_polled() {
  polled(false);
}

void WebBackend::sleep_until(uint64_t cycles) {
  quiet();
  const int before = machine().keyboard.size();
  while (now() < cycles && machine().keyboard.size() == before) nap(cycles);
  if (now() < cycles) machine().service();
  pace_ = 0;
}

void WebBackend::wait_key() {
  quiet();
  Keyboard& keyboard = machine().keyboard;
  bool told = false;
  for (;;) {
    type_due_keys();
    if (!keyboard.empty()) break;
    if (keys_.next_is_plain()) {
      keys_.type_plain(machine(), now());
      continue;
    }
    if (!told && keys_.used_up()) {
      tess_js_waiting(1);
      told = true;
    }
    nap(kNever);
  }
  if (told) tess_js_waiting(0);
  // Time spent waiting for the user earns the drawing no head start and no debt.
  pace_ = 0;
}

void WebBackend::drew() {
  quiet();
  type_due_keys();
  const uint64_t now_cycles = now();
  pace_ = advance_pace(pace_, now_cycles);
  if (pace_ > now_cycles + kPaceSlackCycles) {
    while (now() < pace_) nap(pace_);
    return;
  }
  yield_if_due();
}

void WebBackend::speaker_changed(const SpeakerChange& change) {
  if (audio_ != nullptr) audio_->change(change);
}

}  // namespace pc::web
