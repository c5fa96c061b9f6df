#include "output/speaker_synth.h"

#include <algorithm>
#include <cmath>

namespace pc {
namespace {

// About -12 dBFS: the DC blocker can nearly double a low square wave's edges, and that must
// still stay clear of full scale.
constexpr double kPeak = 0.25 * 32767.0;
constexpr double kRampSeconds = 0.004;
constexpr double kHighPassHz = 20.0;

// PolyBLEP residual for an edge at phase 0 of a waveform advancing dt per sample.
double blep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

}  // namespace

SpeakerSynth::SpeakerSynth(int sample_rate, double volume)
    : rate_(sample_rate > 0 ? sample_rate : 44100), volume_(std::clamp(volume, 0.0, 1.0)) {}

void SpeakerSynth::set_volume(double volume) {
  volume_ = std::clamp(volume, 0.0, 1.0);
}

void SpeakerSynth::change(const SpeakerChange& change) {
  pending_.push_back(change);
}

void SpeakerSynth::render(int16_t* out, size_t count) {
  const double ramp_step = 1.0 / (kRampSeconds * rate_);
  const double r = 1.0 - 2.0 * M_PI * kHighPassHz / rate_;
  const auto rate = static_cast<uint64_t>(rate_);
  for (size_t i = 0; i < count; ++i) {
    const uint64_t sample = rendered_ + i;
    // A change takes effect at the first sample at or after its stamp.
    while (!pending_.empty() && pending_.front().cycles * rate <= sample * kTimerHz) {
      const double hz = pending_.front().freq_hz;
      pending_.pop_front();
      // Tones beyond hearing (and beyond what the sample rate can carry) sound as silence.
      if (hz > 0 && hz < std::min(20000.0, rate_ * 0.45)) {
        freq_ = hz;
        on_ = true;
      } else {
        on_ = false;
      }
    }
    // Silence, once the DC blocker has settled, is zeros up to the next change.
    if (!on_ && level_ == 0 && dc_x_ == 0 && std::abs(dc_y_) < 1e-6) {
      size_t end = count;
      if (!pending_.empty()) {
        const uint64_t due = (pending_.front().cycles * rate + kTimerHz - 1) / kTimerHz;
        end = static_cast<size_t>(std::clamp<uint64_t>(due, sample, rendered_ + count) - rendered_);
      }
      if (end > i) {
        std::fill(out + i, out + end, int16_t{0});
        dc_y_ = 0;
        i = end - 1;
        continue;
      }
    }
    level_ = on_ ? std::min(1.0, level_ + ramp_step) : std::max(0.0, level_ - ramp_step);
    double x = 0;
    if (level_ > 0 && freq_ > 0) {
      const double dt = freq_ / rate_;
      x = phase_ < 0.5 ? 1.0 : -1.0;
      x += blep(phase_, dt);
      x -= blep(std::fmod(phase_ + 0.5, 1.0), dt);
      phase_ += dt;
      if (phase_ >= 1.0) phase_ -= 1.0;
      x *= level_;
    }
    const double y = x - dc_x_ + r * dc_y_;
    dc_x_ = x;
    dc_y_ = y;
    const double v = std::clamp(y * kPeak * volume_, -32768.0, 32767.0);
    out[i] = static_cast<int16_t>(std::lrint(v));
  }
  rendered_ += count;
}

}  // namespace pc
