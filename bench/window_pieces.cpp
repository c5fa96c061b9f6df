// The window's own share of a frame, outside any X server: a 640x480 frame scaled to each
// size the window shows (the plain loops and the AVX2 path), beside a memcpy of the bytes
// written; and a frame taken from the card (compare, copy and scan-out) beside a look that
// finds nothing new. `bench/pacing_figures.py` measures the whole frame in the window.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "frame_source.h"
#include "machine/video_card.h"
#include "output/scaler.h"

namespace {

const int kSizes[][2] = {{960, 720}, {1280, 960}, {1440, 1080}, {1920, 1440}};

std::vector<uint32_t> frame() {
  std::vector<uint32_t> px(640 * 480);
  uint32_t x = 12345;
  for (uint32_t& p : px) {
    x = x * 1103515245u + 12345u;
    p = 0xFF000000u | ((x >> 16) % 16) * 0x111111u;
  }
  return px;
}

void BM_Scale(benchmark::State& state) {
  const int w = kSizes[state.range(0)][0];
  const int h = kSizes[state.range(0)][1];
  pc::Scaler scaler(state.range(1) != 0);
  if (state.range(1) != 0 && !scaler.vector()) {
    state.SkipWithError("no AVX2 on this processor");
    return;
  }
  const std::vector<uint32_t> src = frame();
  std::vector<uint32_t> dst(static_cast<size_t>(w) * h);
  for (auto _ : state) {
    scaler.scale(src.data(), 640, 480, dst.data(), w, h, w);
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::to_string(w) + "x" + std::to_string(h) +
                 (state.range(1) != 0 ? " avx2" : " plain"));
}
BENCHMARK(BM_Scale)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMicrosecond);

void BM_MemcpyOfTheScaledFrame(benchmark::State& state) {
  const size_t n = static_cast<size_t>(kSizes[state.range(0)][0]) * kSizes[state.range(0)][1];
  std::vector<uint32_t> a(n, 1);
  std::vector<uint32_t> b(n);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), n * 4);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::to_string(kSizes[state.range(0)][0]) + "x" +
                 std::to_string(kSizes[state.range(0)][1]));
}
BENCHMARK(BM_MemcpyOfTheScaledFrame)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// A flip every iteration, as Zeno's race makes them: the frame is new each time.
void BM_TakeANewFrame(benchmark::State& state) {
  pc::VideoCard card;
  card.set_mode(0x12);
  uint32_t x = 1;
  for (int p = 0; p < 4; ++p) {
    for (size_t i = 0; i < pc::VideoCard::kPlaneBytes; ++i) {
      x = x * 1103515245u + 12345u;
      card.plane(p)[i] = static_cast<uint8_t>(x >> 16);
    }
  }
  pc::sdl::FrameSource frames;
  int k = 0;
  for (auto _ : state) {
    card.plane(k % 4)[(k * 7919) % 38400] ^= 0x80;
    ++k;
    benchmark::DoNotOptimize(frames.take(card));
  }
}
BENCHMARK(BM_TakeANewFrame)->Unit(benchmark::kMicrosecond);

// A look while the program draws on a hidden page or polls its clock: nothing new.
void BM_LookAndFindNothingNew(benchmark::State& state) {
  pc::VideoCard card;
  card.set_mode(0x10);
  card.plane(0)[100] = 0xFF;
  pc::sdl::FrameSource frames;
  frames.take(card);
  for (auto _ : state) {
    card.plane(1)[32768 + 100] ^= 0x01;
    benchmark::DoNotOptimize(frames.take(card));
  }
}
BENCHMARK(BM_LookAndFindNothingNew)->Unit(benchmark::kMicrosecond);

}  // namespace
