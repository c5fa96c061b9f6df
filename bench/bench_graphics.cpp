// Speed of the graphics library on the work the book gives it: a full-screen bar, the
// order-7 Hilbert curve as the curve demonstration draws it, and the flood fill of a large
// ellipse; a few smaller operations for reference.

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/hilbert_walk.h"
#include "dos/dos.h"
#include "graphics/graphics.h"
#include "machine/machine.h"
#include "tests/support/fake_backend.h"

namespace {

pc::testing::FakeBackend g_backend;

// The parameters are copies because initgraph takes pointers. The backend is attached first, so
// that it is in place when the mode is set.
void open(int16_t driver, int16_t mode) {
  g_backend.cycles_per_read = 1;  // time is a counter
  pc::machine().attach(&g_backend);
  graphics::initgraph(&driver, &mode, "");
}

void BM_BarFullScreen640x480(benchmark::State& state) {
  open(graphics::VGA, graphics::VGAHI);
  int c = 1;
  for (auto _ : state) {
    graphics::setfillstyle(graphics::SOLID_FILL, c);
    graphics::bar(0, 0, 639, 479);
    // Runs 1 to 15 and then back to 1 (15 % 15 + 1), never 0, so each bar differs in colour from
    // the one before.
    c = c % 15 + 1;
  }
  state.SetItemsProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_BarFullScreen640x480);

void BM_BarFullScreen640x350(benchmark::State& state) {
  open(graphics::EGA, graphics::EGAHI);
  int c = 1;
  for (auto _ : state) {
    graphics::setfillstyle(graphics::SOLID_FILL, c);
    graphics::bar(0, 0, 639, 349);
    c = c % 15 + 1;
  }
  state.SetItemsProcessed(state.iterations() * 640 * 350);
}
BENCHMARK(BM_BarFullScreen640x350);

void BM_BarPatternedFullScreen640x480(benchmark::State& state) {
  static const char kFill3[8] = {0x00, 0x20, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00};
  open(graphics::VGA, graphics::VGAHI);
  graphics::setfillpattern(kFill3, 2);
  // This corner lies one pixel past the screen both ways, unlike 639, 479 above; the item count
  // keeps to the 307,200 pixels on the screen.
  for (auto _ : state) graphics::bar(0, 0, 640, 480);
  state.SetItemsProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_BarPatternedFullScreen640x480);

void BM_HilbertOrder7Segments(benchmark::State& state) {
  open(graphics::EGA, graphics::EGAHI);
  // Fetched before the timed loop, so that making the points is not part of the figure.
  const auto& pts = bench::hilbert7();
  int c = 1;
  for (auto _ : state) {
    graphics::setcolor(c);
    // Each point is joined to the one before it, so the walk starts at 1 and n points give n - 1
    // segments, the number counted as items below.
    for (size_t i = 1; i < pts.size(); ++i) {
      graphics::moveto(pts[i - 1][0], pts[i - 1][1]);
      graphics::lineto(pts[i][0], pts[i][1]);
    }
    c = c % 15 + 1;
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(pts.size() - 1));
  state.counters["segments"] = static_cast<double>(pts.size() - 1);
}
BENCHMARK(BM_HilbertOrder7Segments)->Unit(benchmark::kMicrosecond);

// An outline of 350 x 230 pixels (about 62,000 pixels inside), filled from its centre in
// alternating colours so that every round finds the same region.
void draw_ellipse_outline(int cx, int cy, int a, int b) {
  // Half-degree steps. The loop includes i == n, which comes back to the starting point, (495,
  // 175) for the ellipse below; a gap in the outline would let the fill leak out.
  const int n = 720;
  graphics::setcolor(15);
  for (int i = 0; i <= n; ++i) {
    const double t = 2 * M_PI * i / n;
    const int x = cx + static_cast<int>(std::lround(a * std::cos(t)));
    const int y = cy + static_cast<int>(std::lround(b * std::sin(t)));
    if (i == 0)
      graphics::moveto(x, y);
    else
      graphics::lineto(x, y);
  }
}

void BM_FloodFillEllipse350x230(benchmark::State& state) {
  open(graphics::EGA, graphics::EGAHI);
  draw_ellipse_outline(320, 175, 175, 115);
  int c = 4;
  for (auto _ : state) {
    graphics::setfillstyle(graphics::SOLID_FILL, c);
    graphics::floodfill(320, 175, 15);
    c = c == 4 ? 2 : 4;
  }
  // Counted after the timed loop, from the last fill: whatever is neither outline (15) nor
  // background (0) was filled, whether the last colour was 4 or 2.
  int inside = 0;
  for (int y = 0; y < 350; ++y)
    for (int x = 0; x < 640; ++x)
      inside += graphics::getpixel(x, y) != 15 && graphics::getpixel(x, y) != 0;
  state.counters["pixels"] = inside;
  state.SetItemsProcessed(state.iterations() * inside);
}
BENCHMARK(BM_FloodFillEllipse350x230)->Unit(benchmark::kMicrosecond);

// Nothing is drawn in the border colour 15, so only the edges of the screen stop the fill.
void BM_FloodFillFullScreen640x480(benchmark::State& state) {
  open(graphics::VGA, graphics::VGAHI);
  int c = 4;
  for (auto _ : state) {
    graphics::setfillstyle(graphics::SOLID_FILL, c);
    graphics::floodfill(320, 240, 15);
    c = c == 4 ? 2 : 4;
  }
  state.SetItemsProcessed(state.iterations() * 640 * 480);
}
BENCHMARK(BM_FloodFillFullScreen640x480)->Unit(benchmark::kMicrosecond);

void BM_MenuBoxSaveDrawRestore(benchmark::State& state) {
  open(graphics::EGA, graphics::EGAHI);
  // Both corners count, so the box is 156 x 81 pixels. The size depends on the graphics mode, so
  // it is asked for after open().
  std::vector<uint8_t> save(graphics::imagesize(0, 0, 155, 80));
  graphics::setlinestyle(graphics::SOLID_LINE, 0, graphics::THICK_WIDTH);
  for (auto _ : state) {
    graphics::getimage(213, 114, 213 + 155, 114 + 80, save.data());
    // The thick line is 3 pixels wide and reaches one pixel beyond these corners, to 214..367 by
    // 115..193. That is inside the saved 213..368 by 114..194, so putimage removes all of it and
    // each round starts from the same screen.
    graphics::rectangle(215, 116, 366, 192);
    graphics::putimage(213, 114, save.data(), graphics::COPY_PUT);
  }
}
BENCHMARK(BM_MenuBoxSaveDrawRestore)->Unit(benchmark::kMicrosecond);

void BM_TextLineSize1(benchmark::State& state) {
  open(graphics::EGA, graphics::EGAHI);
  const char* text = "Use Right and Left Arrows followed by Enter or Esc";
  for (auto _ : state) graphics::outtextxy(75, 340, text);
}
BENCHMARK(BM_TextLineSize1)->Unit(benchmark::kMicrosecond);

void BM_Circle(benchmark::State& state) {
  open(graphics::EGA, graphics::EGAHI);
  for (auto _ : state) graphics::circle(320, 175, static_cast<int>(state.range(0)));
}
// Radius 0 is the degenerate case; 150 about (320, 175) still fits the 640 x 350 screen, within
// 170..470 across and 25..325 down.
BENCHMARK(BM_Circle)->Arg(0)->Arg(5)->Arg(150);

}  // namespace
