// The opening tune: what beer converts, how it plays tick by tick, and the whole program
// headless, where the first key after the picture cuts it, with its sound in the WAV.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "gxkit/sound.h"
#include "popmath.h"
#include "program.h"
#include "tests/support/audio_measure.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/scenario.h"

namespace {

constexpr double kTickMs = 65536.0 * 1000.0 / 1193180.0;

struct Note {
  uint16_t index, hz, tone, gap;
  int tone_ticks, gap_ticks;
};

// The tune's records, group by group as the notation gives them.
std::vector<Note> tune_table() {
  const Note g4{56, 784, 238, 34, 5, 1}, g_dot{56, 784, 655, 63, 12, 2};
  const Note a4{58, 880, 238, 34, 5, 1}, a_dot{58, 880, 655, 63, 12, 2};
  const Note e4{53, 659, 238, 34, 5, 1}, d4{51, 587, 238, 34, 5, 1};
  const Note f4{55, 740, 238, 34, 5, 1}, f2{55, 740, 476, 68, 9, 2};
  const std::pair<int, Note> groups[] = {
      {9, g4}, {1, g_dot}, {3, a4}, {3, e4}, {1, a_dot}, {1, f2}, {1, f4},    {1, f2},
      {4, f4}, {1, f2},    {3, d4}, {2, e4}, {1, f4},    {3, g4}, {1, g_dot},
  };
  std::vector<Note> notes;
  for (const auto& [times, note] : groups) notes.insert(notes.end(), times, note);
  return notes;
}

// The hertz a divisor of 1193280 / f really gives.
double divisor_hz(uint16_t hz) {
  return 1193180.0 / (1193280 / hz);
}

class Tune : public pc::testing::MachineTest {
 protected:
  void SetUp() override { MachineTest::SetUp(); }
  void TearDown() override {
    gx::FXREMOVESOUND(0);
    MachineTest::TearDown();
  }
};

TEST_F(Tune, BeerConvertsThirtyFiveRecordsAndPlaysThemIn249Ticks) {
  const std::vector<Note> notes = tune_table();
  ASSERT_EQ(notes.size(), 35u);
  tess::beer();
  ASSERT_EQ(tess::size2, 280);
  // The record is packed as on DOS: its fields are copied out before the checks take them
  // by reference.
  EXPECT_EQ(uint16_t{tess::sh.id}, 0xCA21);
  EXPECT_EQ(int32_t{tess::sh.size}, 280);
  EXPECT_EQ(static_cast<void*>(tess::sh.bptr), static_cast<void*>(tess::buffer3));
  for (size_t i = 0; i < notes.size(); i++) {
    uint16_t w[4];
    std::memcpy(w, tess::buffer3 + 8 * i, 8);
    EXPECT_EQ(gx::note_frequency(notes[i].index), notes[i].hz) << "note " << i;
    EXPECT_EQ(w[0], notes[i].hz) << "note " << i;
    EXPECT_EQ(w[1], notes[i].tone) << "note " << i;
    EXPECT_EQ(w[2], 0) << "note " << i;
    EXPECT_EQ(w[3], notes[i].gap) << "note " << i;
  }

  // Started on a tick, every change falls on the ticks the lengths give.
  std::vector<pc::SpeakerChange> want;
  uint64_t tick = 0;
  for (const Note& n : notes) {
    want.push_back({tick * pc::kCyclesPerTick, divisor_hz(n.hz)});
    tick += n.tone_ticks;
    want.push_back({tick * pc::kCyclesPerTick, 0});
    tick += n.gap_ticks;
  }
  ASSERT_EQ(tick, 249u);
  for (uint64_t t = 1; t <= 248; t++) {
    backend.cycles = t * pc::kCyclesPerTick;
    pc::machine().service();
  }
  EXPECT_NE(pc::machine().vector(0x1C), nullptr) << "still playing its last gap";
  backend.cycles = 249 * pc::kCyclesPerTick;
  pc::machine().service();
  EXPECT_EQ(pc::machine().vector(0x1C), nullptr) << "ended after 249 ticks";
  ASSERT_EQ(backend.changes.size(), want.size());
  for (size_t i = 0; i < want.size(); i++) {
    EXPECT_EQ(backend.changes[i].cycles, want[i].cycles) << "change " << i;
    EXPECT_DOUBLE_EQ(backend.changes[i].freq_hz, want[i].freq_hz) << "change " << i;
  }
  EXPECT_EQ(gx::FXREMOVESOUND(0), gx::fxERR_NOSOUND);
}

// ---- the whole program ---------------------------------------------------------------------

std::vector<scenario::TraceEvent> speaker_events(const scenario::Run& run) {
  return run.events("speaker");
}

TEST(TuneRun, PlaysWholeWhenNoKeyComesAndStopsByItself) {
  const scenario::Run run = scenario::run_tessellon({}, "+20000 space esc");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<Note> notes = tune_table();
  const auto speaker = speaker_events(run);
  ASSERT_EQ(speaker.size(), 2 * notes.size());
  const auto opened = run.events("mode 0x12");
  ASSERT_FALSE(opened.empty());
  EXPECT_LT(speaker[0].ms - opened[0].ms, kTickMs) << "the tune starts with the picture";
  for (size_t i = 0; i < notes.size(); i++) {
    const auto& on = speaker[2 * i];
    const auto& off = speaker[2 * i + 1];
    EXPECT_EQ(on.args, std::to_string(std::lround(divisor_hz(notes[i].hz)))) << "note " << i;
    EXPECT_EQ(off.args, "off") << "note " << i;
    // The first tone starts inside a tick; every other length is whole ticks.
    const double tone = (off.ms - on.ms) / kTickMs;
    if (i == 0) {
      EXPECT_GT(tone, notes[i].tone_ticks - 1) << "note 0";
      EXPECT_LE(tone, notes[i].tone_ticks) << "note 0";
    } else {
      EXPECT_NEAR(tone, notes[i].tone_ticks, 0.001) << "note " << i;
    }
    if (i + 1 < notes.size()) {
      EXPECT_NEAR((speaker[2 * i + 2].ms - off.ms) / kTickMs, notes[i].gap_ticks, 0.001)
          << "gap " << i;
    }
  }
  // 249 ticks from the first tick on; the last gap is silent and nothing sounds after it.
  const double first_tick = std::ceil(speaker[0].ms / kTickMs - 1e-6);
  EXPECT_NEAR(speaker.back().ms / kTickMs - first_tick, 249 - 1 - 2, 0.001);
  EXPECT_GT(run.events("read 0x3920")[0].ms, speaker.back().ms);
}

TEST(TuneRun, TheFirstKeyAfterThePictureCutsItAtOnce) {
  // 7.2 s in, the Weave has brought the whole picture in and the nineteenth note (F#4) sounds.
  const scenario::Run run = scenario::run_tessellon({}, "+7200 space esc");
  ASSERT_EQ(run.status, 0) << run.err;
  const auto read = run.events("read 0x3920");
  ASSERT_EQ(read.size(), 1u);
  EXPECT_NEAR(read[0].ms, 7200, 1);
  const auto speaker = speaker_events(run);
  ASSERT_EQ(speaker.size(), 38u) << "nineteen tones, eighteen gaps and the cut";
  EXPECT_EQ(speaker[36].args, "740");
  EXPECT_EQ(speaker.back().args, "off");
  EXPECT_EQ(speaker.back().ms, read[0].ms);
}

TEST(TuneRun, TheWavHoldsEachNoteAtItsPitchAndLengthCleanAndWellBelowFullScale) {
  scenario::RunOptions options;
  options.wav = true;
  options.snap = false;
  const scenario::Run run = scenario::run_tessellon({}, "+15000 space esc", options);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<int16_t> s = audio::wav_samples(run.wav);
  ASSERT_FALSE(s.empty());
  constexpr int kRate = 44100;
  const size_t ms = kRate / 1000;
  // Sample by sample at half the level, so that the 4 ms ramps at both ends of a note cancel
  // to within about a millisecond.
  const int level = audio::peak(s, 0, s.size());
  const auto spans = audio::sounding_spans(s, level / 2, 1, 3 * ms);
  const std::vector<Note> notes = tune_table();
  ASSERT_EQ(spans.size(), notes.size());
  for (size_t i = 0; i < notes.size(); i++) {
    const auto& span = spans[i];
    const double length_ticks = double(span.to - span.from) / ms / kTickMs;
    if (i > 0) {
      EXPECT_NEAR(length_ticks, notes[i].tone_ticks, 0.03) << "note " << i;
    }
    const double hz = audio::tone_hz(s, span.from + 5 * ms, span.to - 5 * ms, kRate);
    EXPECT_NEAR(hz, divisor_hz(notes[i].hz), 0.5) << "note " << i;
    if (i + 1 < notes.size()) {
      const double gap_ticks = double(spans[i + 1].from - span.to) / ms / kTickMs;
      EXPECT_NEAR(gap_ticks, notes[i].gap_ticks, 0.03) << "gap " << i;
    }
    // No click: the ramps in and out step no further than the wave's own edges.
    const int edge = audio::max_step(s, span.from + 10 * ms, span.to - 10 * ms);
    EXPECT_LE(audio::max_step(s, span.from - 5 * ms, span.from + ms), edge) << "note " << i;
    EXPECT_LE(audio::max_step(s, span.to - 3 * ms, span.to + 10 * ms), edge) << "note " << i;
  }
  EXPECT_LT(level, 32767 / 2) << "well below full scale";
  EXPECT_GT(level, 32767 / 10);
  EXPECT_LT(std::abs(audio::mean(s, spans.front().from, spans.back().to)), 30.0) << "DC offset";
}

}  // namespace
