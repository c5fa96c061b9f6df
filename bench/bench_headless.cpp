// What the headless back end costs in real time: emulated pauses, snapshots and sound.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/core.h"
#include "dos/dos.h"
#include "headless_port.h"
#include "machine/machine.h"
#include "output/png_snapshot.h"
#include "output/speaker_synth.h"

namespace {

int g_ticks_seen = 0;
void count_tick() {
  ++g_ticks_seen;
}

// Runs `body` on a fresh headless machine with a timer hook, and detaches it again; the
// back end's set-up is part of what is measured.
template <class Body>
void on_headless_machine(Body body) {
  pc::Machine& m = pc::machine();
  pc::Session session(m, {}, {}, nullptr);
  pc::HeadlessPort port(12 * 3600);
  pc::Core core(session, port);
  m.attach(&core);
  m.reset();
  m.set_vector(0x1C, count_tick);
  body(core);
  m.reset();
  m.attach(nullptr);
}

// Ten emulated seconds of a tick pause that polls the BIOS count, with a timer hook.
void BM_PolledPauseTenSeconds(benchmark::State& state) {
  for (auto _ : state) {
    on_headless_machine([](pc::Core&) {
      const int32_t start = dos::biostime(0, 0);
      while (dos::biostime(0, 0) - start < 182) {
      }
      benchmark::DoNotOptimize(g_ticks_seen);
    });
  }
}
BENCHMARK(BM_PolledPauseTenSeconds)->Unit(benchmark::kMicrosecond);

// Ten emulated seconds slept in one call, as the kit's millisecond pauses do.
void BM_SleepTenSeconds(benchmark::State& state) {
  for (auto _ : state) {
    on_headless_machine([](pc::Core& core) { core.sleep_until(10 * pc::kTimerHz); });
  }
}
BENCHMARK(BM_SleepTenSeconds)->Unit(benchmark::kMicrosecond);

// One 640 x 480 snapshot of a screen of bands and text-like noise.
void BM_Snapshot640x480(benchmark::State& state) {
  std::vector<uint8_t> pixels(640 * 480);
  uint32_t seed = 1;
  for (size_t i = 0; i < pixels.size(); ++i) {
    seed = seed * 1103515245 + 12345;
    const int y = static_cast<int>(i / 640);
    pixels[i] =
        (y % 60 < 40) ? static_cast<uint8_t>(y / 60 % 16) : static_cast<uint8_t>((seed >> 16) & 15);
  }
  uint8_t palette[16][3] = {};
  const std::string path = "/tmp/tess-bench-snapshot.png";
  std::string error;
  for (auto _ : state) {
    if (!pc::write_indexed_png(path, 640, 480, pixels.data(), palette, &error)) {
      state.SkipWithError(error.c_str());
      break;
    }
  }
  std::remove(path.c_str());
}
BENCHMARK(BM_Snapshot640x480)->Unit(benchmark::kMicrosecond);

// One second of a sounding tone at 44100 Hz.
void BM_SynthOneSecondOfTone(benchmark::State& state) {
  std::vector<int16_t> out(44100);
  for (auto _ : state) {
    pc::SpeakerSynth synth(44100, 1.0);
    synth.change({0, 440});
    synth.render(out.data(), out.size());
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_SynthOneSecondOfTone)->Unit(benchmark::kMicrosecond);

}  // namespace
