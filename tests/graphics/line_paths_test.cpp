// Every path a line takes through the library (the curve step, the thin walk, the byte spans,
// the general walk; the call's fast path and its full one) against a pixel-by-pixel model of
// the rule: random lines of every direction, length, style, thickness, write mode and colour,
// on the screen, across its edges and far outside, drawn one after another on a noisy screen.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "tests/graphics/graphics_fixture.h"

namespace gfxtest {
namespace {

constexpr size_t kP = pc::VideoCard::kPlaneBytes;

// What the card's four planes should hold, drawn pixel by pixel as the rule says: the pixel
// k steps along the major axis from the first end sits floor((2k * dminor + dmajor) /
// (2 * dmajor)) across, is drawn where bit 15 - k % 16 of the pattern is set, with its two
// neighbours across the major axis when the line is thick, and only on the screen.
struct Model {
  std::vector<uint8_t> planes;
  int width = 640, height = 350;

  void plot(int64_t x, int64_t y, uint8_t c, bool xor_mode) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    const size_t off = static_cast<size_t>(y) * 80 + static_cast<size_t>(x >> 3);
    const uint8_t bit = static_cast<uint8_t>(0x80u >> (x & 7));
    for (int k = 0; k < 4; ++k) {
      uint8_t& b = planes[k * kP + off];
      const bool on = (c >> k) & 1;
      if (xor_mode)
        b = static_cast<uint8_t>(on ? b ^ bit : b);
      else
        b = static_cast<uint8_t>(on ? b | bit : b & ~bit);
    }
  }

  void line(int x1, int y1, int x2, int y2, uint16_t pattern, int thickness, bool xor_mode,
            uint8_t c) {
    const int64_t dx = std::llabs(int64_t{x2} - x1), dy = std::llabs(int64_t{y2} - y1);
    const int64_t sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
    const bool horizontal = dx >= dy;
    const int64_t dmaj = horizontal ? dx : dy, dmin = horizontal ? dy : dx;
    for (int64_t k = 0; k <= dmaj; ++k) {
      if (!(pattern & (0x8000u >> (k & 15)))) continue;
      const int64_t across = dmaj == 0 ? 0 : (2 * k * dmin + dmaj) / (2 * dmaj);
      const int64_t x = horizontal ? x1 + sx * k : x1 + sx * across;
      const int64_t y = horizontal ? y1 + sy * across : y1 + sy * k;
      const int half = thickness == 3 ? 1 : 0;
      for (int d = -half; d <= half; ++d)
        plot(horizontal ? x : x + d, horizontal ? y + d : y, c, xor_mode);
    }
  }
};

// How a call reaches the card: the fast path needs a counter clock with nothing due and a
// card no window watches; a clock read through the back end or a watched card takes the
// full call.
enum class Route { kFast, kClockCall, kWatched };

class LinePathsTest : public GraphicsTest, public ::testing::WithParamInterface<Route> {
 protected:
  void SetUp() override {
    if (GetParam() == Route::kFast) {
      backend.cycles_per_read = 0;
      backend.counter_clock = true;
    }
    GraphicsTest::SetUp();
  }
  void TearDown() override {
    pc::machine().video.set_watched(false);
    GraphicsTest::TearDown();
  }
};
INSTANTIATE_TEST_SUITE_P(Routes, LinePathsTest,
                         ::testing::Values(Route::kFast, Route::kClockCall, Route::kWatched),
                         [](const auto& info) {
                           return info.param == Route::kFast        ? "Fast"
                                  : info.param == Route::kClockCall ? "ClockCall"
                                                                    : "Watched";
                         });

struct Style {
  int style;
  unsigned user;
  uint16_t pattern;
};
constexpr Style kStyles[] = {{0, 0, 0xFFFF}, {1, 0, 0xAAAA},      {2, 0, 0xFE38},
                             {3, 0, 0xF0F0}, {4, 0x8001, 0x8001}, {4, 0xFFFF, 0xFFFF}};

// An end for a line of kind `kind` from (x, y): curve steps and short lines of both axes,
// lines around a word's edge, diagonals, long lines, and ends far off the screen.
void other_end(std::mt19937& rng, int kind, int x, int y, int* x2, int* y2) {
  auto pick = [&](int lo, int hi) { return lo + static_cast<int>(rng() % (hi - lo + 1)); };
  switch (kind) {
    case 0:  // a step along one axis, as a curve takes
    case 1:
      *x2 = x;
      *y2 = y;
      (rng() % 2 ? *x2 : *y2) += pick(-3, 3);
      break;
    case 2:  // along one axis, up to and over a word's 64 pixels
      *x2 = x;
      *y2 = y;
      (rng() % 2 ? *x2 : *y2) += pick(-70, 70);
      break;
    case 3:  // short in any direction
      *x2 = x + pick(-12, 12);
      *y2 = y + pick(-12, 12);
      break;
    case 4:  // long, mostly leaving the screen
      *x2 = x + pick(-900, 900);
      *y2 = y + pick(-900, 900);
      break;
    default:  // far outside
      *x2 = pick(-40000, 40000);
      *y2 = rng() % 2 ? y : pick(-40000, 40000);
      break;
  }
}

TEST_P(LinePathsTest, EveryLineIsTheModelsPixels) {
  std::mt19937 rng(2024);
  for (const int16_t mode : {graphics::EGAHI, graphics::VGAHI}) {
    const int16_t driver = mode == graphics::EGAHI ? graphics::EGA : graphics::VGA;
    open(driver, mode);
    if (GetParam() == Route::kWatched) pc::machine().video.set_watched(true);
    Model model;
    model.height = mode == graphics::EGAHI ? 350 : 480;
    // A noisy screen, and noise past its end, which no line may touch.
    for (int k = 0; k < 4; ++k)
      for (size_t i = 0; i < kP; ++i) pc::machine().video.plane(k)[i] = static_cast<uint8_t>(rng());
    model.planes = planes();
    int cx = 0, cy = 0;
    const Style* st = &kStyles[0];
    int thickness = 1;
    bool xor_mode = false;
    uint8_t c = 15;
    for (int i = 0; i < 3000; ++i) {
      // Mostly thin solid lines, the ones with paths of their own.
      // Each setting changes now and then, alone or with others, in any order, so that a
      // line finds every setting as the last call left it.
      switch (rng() % 4) {
        case 0:
          st = &kStyles[rng() % 4 == 0 ? rng() % 6 : 0];
          thickness = rng() % 5 == 0 ? 3 : 1;
          graphics::setlinestyle(st->style, st->user, thickness);
          break;
        case 1:
          xor_mode = rng() % 3 == 0;
          graphics::setwritemode(xor_mode ? graphics::XOR_PUT : graphics::COPY_PUT);
          break;
        case 2:
          c = static_cast<uint8_t>(rng() % 16);
          graphics::setcolor(c);
          break;
        default:
          break;
      }
      const int kind = static_cast<int>(rng() % 7);
      // Near the edges of the screen a fifth of the time, where the clipping lies.
      int x = static_cast<int>(rng() % 640), y = static_cast<int>(rng() % model.height);
      if (rng() % 5 == 0)
        x = rng() % 2 ? static_cast<int>(rng() % 4) : 636 + static_cast<int>(rng() % 4);
      if (rng() % 5 == 0)
        y = rng() % 2 ? static_cast<int>(rng() % 3)
                      : model.height - 3 + static_cast<int>(rng() % 3);
      const bool to = rng() % 2 == 0;  // lineto from where the last one ended
      if (to) {
        x = cx;
        y = cy;
      }
      int x2 = 0, y2 = 0;
      other_end(rng, kind, x, y, &x2, &y2);
      SCOPED_TRACE(::testing::Message() << i << ": " << x << "," << y << " - " << x2 << "," << y2
                                        << " style " << st->style << " thick " << thickness
                                        << (xor_mode ? " xor" : " copy") << " colour " << int{c});
      const uint64_t drawn = backend.drawn;
      if (to)
        graphics::lineto(x2, y2);
      else
        graphics::line(x, y, x2, y2);
      EXPECT_EQ(backend.drawn, drawn + 1) << "each call reports its drawing once";
      model.line(x, y, x2, y2, st->pattern, thickness, xor_mode, c);
      ASSERT_EQ(std::memcmp(pc::machine().video.plane(0), model.planes.data(), 4 * kP), 0);
      if (to) {
        cx = x2;
        cy = y2;
      } else {
        graphics::moveto(x2, y2);
        cx = x2;
        cy = y2;
      }
    }
  }
}

// The fast path still serves the machine: a tick that falls due between two steps runs its
// handler before the next step is drawn, and a closed library draws nothing.
int ticks_seen = 0;
void count_tick() {
  ++ticks_seen;
}

TEST_P(LinePathsTest, StepsServeTheMachineAndNeedAnOpenLibrary) {
  ticks_seen = 0;
  open_ega();
  dos::setvect(0x1C, count_tick);
  graphics::moveto(10, 10);
  graphics::lineto(12, 10);
  const int before = ticks_seen;
  backend.cycles += pc::kCyclesPerTick;
  graphics::lineto(12, 12);
  EXPECT_EQ(ticks_seen, before + 1);
  EXPECT_EQ(px(12, 12), 15);
  dos::setvect(0x1C, nullptr);

  graphics::closegraph();
  const uint64_t drawn = backend.drawn;
  const std::vector<uint8_t> closed = planes();
  graphics::lineto(20, 10);
  graphics::line(30, 30, 31, 30);
  EXPECT_EQ(planes(), closed);
  EXPECT_EQ(backend.drawn, drawn);
}

}  // namespace
}  // namespace gfxtest
