#include "output/speaker_synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/support/audio_measure.h"

namespace {

constexpr int kRate = 44100;

uint64_t at_ms(double ms) {
  return static_cast<uint64_t>(ms * pc::kTimerHz / 1000.0);
}

std::vector<int16_t> render(pc::SpeakerSynth& synth, size_t count) {
  std::vector<int16_t> out(count);
  synth.render(out.data(), count);
  return out;
}

using audio::max_step;
using audio::peak;

double measured_hz(const std::vector<int16_t>& s, size_t from, size_t to) {
  return audio::tone_hz(s, from, to, kRate);
}

TEST(SpeakerSynth, ToneHasItsFrequencyAndLevelWellBelowFullScale) {
  for (double hz : {110.0, 440.0, 1000.0, 3000.0}) {
    pc::SpeakerSynth synth(kRate, 1.0);
    synth.change({0, hz});
    const auto s = render(synth, kRate);
    EXPECT_NEAR(measured_hz(s, kRate / 10, kRate), hz, hz * 0.02 + 2) << hz;
    const double dbfs = 20 * std::log10(peak(s, kRate / 2, kRate) / 32768.0);
    EXPECT_GT(dbfs, -14.0) << hz;
    EXPECT_LT(dbfs, -9.0) << hz;
  }
}

TEST(SpeakerSynth, VolumeScalesAndSilenceIsZero) {
  pc::SpeakerSynth loud(kRate, 1.0), soft(kRate, 0.25);
  loud.change({0, 440});
  soft.change({0, 440});
  const auto a = render(loud, 8000), b = render(soft, 8000);
  EXPECT_NEAR(peak(b, 4000, 8000), peak(a, 4000, 8000) / 4.0, 2);

  pc::SpeakerSynth quiet(kRate, 1.0);
  const auto q = render(quiet, 1000);
  EXPECT_EQ(peak(q, 0, q.size()), 0);
}

TEST(SpeakerSynth, StartAndStopRampWithoutClicks) {
  pc::SpeakerSynth synth(kRate, 1.0);
  synth.change({at_ms(10), 440});
  synth.change({at_ms(110), 0});
  const auto s = render(synth, kRate / 5);
  const size_t start = kRate / 100, stop = kRate * 11 / 100;
  EXPECT_EQ(peak(s, 0, start), 0) << "nothing before the start";
  // The first millisecond after the start rises gently rather than stepping to full level.
  EXPECT_LT(peak(s, start, start + kRate / 1000), peak(s, start + kRate / 50, stop) / 2);
  // Ten ms after the stop the output has died away (the DC blocker's tail included).
  EXPECT_LT(peak(s, stop + kRate / 100, s.size()), 200);
  // A band-limited wave steps at most across its edge; a click would be a lone jump at the
  // start or stop larger than the wave's own edges.
  const int edge = max_step(s, start + kRate / 50, stop - kRate / 50);
  EXPECT_LE(max_step(s, start - 1, start + kRate / 100), edge);
  EXPECT_LE(max_step(s, stop - 1, stop + kRate / 100), edge);
}

TEST(SpeakerSynth, FrequencyChangeKeepsPhaseAndTakesEffectAtItsStamp) {
  pc::SpeakerSynth synth(kRate, 1.0);
  synth.change({0, 500});
  // At 500.5 ms the 500 Hz wave is a quarter into its cycle, high; going on at 1000 Hz from
  // that phase it falls a quarter of a 1000 Hz cycle later (11 samples), where a restarted
  // phase would fall only after half a cycle (22 samples).
  synth.change({at_ms(500.5), 1000});
  const auto s = render(synth, kRate);
  const size_t change = static_cast<size_t>(std::ceil(0.5005 * kRate));
  EXPECT_NEAR(measured_hz(s, kRate / 10, change), 500, 10);
  EXPECT_NEAR(measured_hz(s, change, kRate), 1000, 10);
  EXPECT_GT(s[change], 0);
  size_t fall = change;
  while (fall < s.size() && s[fall] > 0) ++fall;
  EXPECT_NEAR(double(fall - change), 11.0, 3.0);
}

TEST(SpeakerSynth, ChunkedRenderingEqualsOneBlock) {
  auto feed = [](pc::SpeakerSynth& synth) {
    synth.change({at_ms(3), 523.25});
    synth.change({at_ms(40), 659.26});
    synth.change({at_ms(90), 0});
  };
  pc::SpeakerSynth whole(kRate, 0.7), pieces(kRate, 0.7);
  feed(whole);
  feed(pieces);
  const auto a = render(whole, 6000);
  std::vector<int16_t> b;
  for (size_t n : {1u, 7u, 1000u, 333u, 4659u}) {
    const auto part = render(pieces, n);
    b.insert(b.end(), part.begin(), part.end());
  }
  EXPECT_EQ(a, b);
  EXPECT_EQ(pieces.samples_rendered(), 6000u);
}

TEST(SpeakerSynth, TonesBeyondHearingAreSilent) {
  pc::SpeakerSynth synth(kRate, 1.0);
  synth.change({0, 1193180.0});  // divisor 1
  const auto s = render(synth, 4000);
  EXPECT_EQ(peak(s, 0, s.size()), 0);
}

}  // namespace
