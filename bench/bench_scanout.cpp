// Scan-out of a whole screen, as the window back end does it for every frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "machine/machine.h"
#include "machine/video_card.h"
#include "tests/support/fake_backend.h"

namespace {

void fill_planes(pc::VideoCard& card) {
  uint32_t x = 12345;
  for (int p = 0; p < 4; ++p) {
    for (size_t i = 0; i < pc::VideoCard::kPlaneBytes; ++i) {
      x = x * 1103515245u + 12345u;
      card.plane(p)[i] = static_cast<uint8_t>(x >> 16);
    }
  }
}

void BM_ScanoutArgb(benchmark::State& state) {
  static pc::VideoCard card;
  card.set_mode(static_cast<uint8_t>(state.range(0)));
  fill_planes(card);
  std::vector<uint32_t> out(static_cast<size_t>(card.mode().width) * card.mode().height);
  for (auto _ : state) {
    card.scanout_argb(out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(out.size()));
}
BENCHMARK(BM_ScanoutArgb)
    ->Arg(0x12)
    ->Arg(0x10)
    ->Arg(0x0D)
    ->Arg(0x03)
    ->Unit(benchmark::kMicrosecond);

void BM_ScanoutIndices(benchmark::State& state) {
  static pc::VideoCard card;
  card.set_mode(0x12);
  fill_planes(card);
  std::vector<uint8_t> out(640 * 480);
  for (auto _ : state) {
    card.scanout_indices(out.data());
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ScanoutIndices)->Unit(benchmark::kMicrosecond);

// Not scan-out, but paid as often: the machine's service at every platform call, in the
// common case of nothing posted and no tick due.
void BM_ServiceNothingDue(benchmark::State& state) {
  static pc::testing::FakeBackend clock;
  clock.cycles = 1000;
  pc::machine().attach(&clock);
  pc::machine().reset();
  for (auto _ : state) pc::machine().service();
  pc::machine().attach(nullptr);
}
BENCHMARK(BM_ServiceNothingDue);

}  // namespace
