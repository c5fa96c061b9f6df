// The drawing cost of the effects module, outside the pauses it fills: the opening's Weave
// over 640 x 480 in 8 x 8 cells (80 steps, each followed by an 80 ms pause), and one frame
// of Zeno's race on the 320 x 200 screen (followed by a 50 ms pause).

#include <benchmark/benchmark.h>

#include "graphics/graphics.h"
#include "gxkit/effects.h"
#include "gxkit/gxkit.h"
#include "machine/machine.h"
#include "tests/support/fake_backend.h"

namespace {

pc::testing::FakeBackend g_backend;

void fill(gx::GXHEADER* vh, uint8_t (*pixel)(int, int)) {
  const int w = vh->x2 + 1, h = vh->y2 + 1;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint8_t v = pixel(x, y);
      for (int p = 0; p < vh->nplanes; ++p) {
        uint8_t* line = vh->vptr + (y * vh->nplanes + p) * vh->bplin;
        if ((v >> p) & 1) line[x / 8] |= uint8_t(0x80 >> (x % 8));
      }
    }
  }
}

uint8_t dots(int x, int y) {
  return uint8_t((x / 3 + y / 5) % 16);
}

// A sprite with a transparent ground, as the runner and the foreground have.
uint8_t figure(int x, int y) {
  return (x + 2 * y) % 5 < 2 ? 0 : uint8_t(1 + (x + y) % 15);
}

void start() {
  pc::machine().attach(&g_backend);
  pc::machine().reset();
  gx::GXKEYCHECK(1);
}

void BM_WeaveOpening640x480(benchmark::State& state) {
  start();
  gx::GXSETDISPLAY(7);
  gx::GXSETMODE(1);
  gx::GXHEADER pic;
  gx::GXCREATEVIRTUAL(0, &pic, 7, 640, 480);
  fill(&pic, dots);
  gx::FXSETEFFECT(gx::fxWEAVE);
  gx::FXSETGRAIN(8, 8, 1);
  gx::FXSETDELAY(0);  // the pauses are what the drawing fills, not part of its cost
  for (auto _ : state) {
    benchmark::DoNotOptimize(gx::FXVIRTUALDISPLAY(&pic, 0, 0, 0, 0, 640, 480, 1));
  }
  state.counters["s_per_step"] = benchmark::Counter(
      80, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  gx::GXDESTROYVIRTUAL(&pic);
}
BENCHMARK(BM_WeaveOpening640x480)->Unit(benchmark::kMillisecond);

// What one frame of Animate draws: the background onto the back page, the strip copy, the
// caption through the graphics library, two transparent puts (each with its work picture and
// mask made and released), the page flip.
void BM_RaceFrame320x200(benchmark::State& state) {
  start();
  int16_t driver = 9, mode = 0;
  graphics::initgraph(&driver, &mode, "");
  gx::GXSETDISPLAY(2);
  gx::GXSETMODE(1);
  gx::FXSETKEYCOLOR(0);
  gx::GXHEADER scene, man, tree;
  gx::GXCREATEVIRTUAL(0, &scene, 2, 320, 200);
  gx::GXCREATEVIRTUAL(0, &man, 2, 315, 48);
  gx::GXCREATEVIRTUAL(0, &tree, 2, 320, 200);
  fill(&scene, dots);
  fill(&man, figure);
  fill(&tree, figure);
  const auto put = [](gx::GXHEADER* image, int16_t x1, int16_t y1, int16_t x, int16_t y,
                      int16_t page) {
    gx::GXHEADER work;
    gx::FXIMAGE clipping;
    gx::GXCREATEVIRTUAL(0, &work, 2, 25, 45);
    gx::GXVIRTUALVIRTUAL(image, x1, y1, int16_t(x1 + 24), int16_t(y1 + 44), &work, 0, 0, 0);
    gx::FXCREATEIMAGE(&clipping, &work, 0);
    gx::FXPUTIMAGE(&clipping, x, y, page);
    gx::FXDESTROYIMAGE(&clipping);
    gx::GXDESTROYVIRTUAL(&work);
  };
  int16_t page = 1;
  int16_t x = 285;
  int count = 0;
  for (auto _ : state) {
    const int16_t shown = int16_t(1 - page);
    gx::GXVIRTUALDISPLAY(&scene, 0, 0, 0, 0, 319, 199, page);
    graphics::outtextxy(1, 1, "He goes 1/2 the remaining distance");
    gx::GXDISPLAYDISPLAY(0, 0, 319, 15, shown, 0, 0, page);
    put(&man, int16_t(10 + 45 * count), 3, x, 140, page);
    put(&tree, x, 140, x, 140, page);
    gx::GXSETPAGE(page);
    page = shown;
    x = x > 20 ? int16_t(x - 3) : 285;
    count = (count + 1) % 7;
  }
  graphics::closegraph();
  gx::GXDESTROYVIRTUAL(&scene);
  gx::GXDESTROYVIRTUAL(&man);
  gx::GXDESTROYVIRTUAL(&tree);
}
BENCHMARK(BM_RaceFrame320x200)->Unit(benchmark::kMicrosecond);

}  // namespace
