#include "web_audio.h"

#include <algorithm>

#include "web_bridge.h"

namespace pc::web {
namespace {

// A page that could not run for a long time (a tab in the background) gets no more than the
// latest second: what it missed is past, and is rendered only to keep the synth in step.
constexpr uint64_t kMaxBlockSamples = 48000;

}  // namespace

void WebAudio::change(const SpeakerChange& change) {
  last_hz_ = change.freq_hz;
  if (change.freq_hz > 0) tess_js_sound();
  if (synth_ == nullptr) return;
  SpeakerChange shifted = change;
  shifted.cycles = change.cycles > base_cycles_ ? change.cycles - base_cycles_ : 0;
  synth_->change(shifted);
}

void WebAudio::start(int rate, double volume, uint64_t start_cycles) {
  rate_ = rate;
  base_cycles_ = start_cycles;
  synth_ = std::make_unique<SpeakerSynth>(rate, volume);
  if (last_hz_ > 0) synth_->change({0, last_hz_});
}

void WebAudio::restart(uint64_t now_cycles) {
  last_hz_ = 0;
  if (synth_ == nullptr) return;
  const uint64_t position = synth_->samples_rendered() * kTimerHz / static_cast<uint64_t>(rate_);
  synth_->change({position, 0});
  base_cycles_ = now_cycles > position ? now_cycles - position : 0;
}

int WebAudio::render(uint64_t until_cycles) {
  if (synth_ == nullptr || until_cycles <= base_cycles_) return 0;
  const uint64_t target = (until_cycles - base_cycles_) * static_cast<uint64_t>(rate_) / kTimerHz;
  if (target <= synth_->samples_rendered()) return 0;
  samples_.resize(std::min(target - synth_->samples_rendered(), kMaxBlockSamples));
  while (target - synth_->samples_rendered() > kMaxBlockSamples) {
    synth_->render(samples_.data(), samples_.size());
  }
  const auto count = static_cast<int>(target - synth_->samples_rendered());
  samples_.resize(count);
  buffer_.resize(count);
  synth_->render(samples_.data(), samples_.size());
  std::transform(samples_.begin(), samples_.end(), buffer_.begin(),
                 [](int16_t s) { return static_cast<float>(s) / 32768.0f; });
  return count;
}

}  // namespace pc::web
