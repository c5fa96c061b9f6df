// The palette ramp and the superellipses seen through the whole program: menu position 2,
// after board3.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "tests/demos/demo_support.h"

namespace {

using scenario::Snapshot;

// Opening key, two steps right and Enter, the board's key, the one wait, Esc in the menu.
constexpr const char* kKeys = "space right right enter space a esc";
constexpr size_t kScreen = 5;

// The ramp's levels per palette index and the DAC register behind each index.
struct Level {
  int reg, r, g, b;
};
const Level kRamp[16] = {
    {0, 0, 0, 0},     {1, 0, 32, 0},    {2, 0, 41, 0},   {3, 0, 30, 22},
    {4, 41, 55, 24},  {5, 30, 57, 20},  {20, 41, 43, 0}, {7, 33, 50, 25},
    {56, 13, 26, 13}, {57, 3, 63, 33},  {58, 0, 63, 0},  {59, 51, 63, 21},
    {60, 37, 55, 0},  {61, 43, 54, 23}, {62, 63, 63, 0}, {63, 63, 63, 63},
};

struct Curve {
  int left, top, right, bottom;  // extent of the outline
  int ex, ey, nx, ny;            // right end of the arc and the next point below the axis
};
const Curve kCurves[5] = {
    {131, 65, 481, 298, 481, 181, 478, 211},  {154, 79, 457, 284, 457, 159, 455, 215},
    {175, 94, 436, 269, 436, 167, 434, 209},  {198, 109, 413, 254, 413, 160, 411, 210},
    {219, 123, 392, 240, 392, 167, 390, 204},
};

const uint8_t kFill3[8] = {0x00, 0x20, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00};

class Superellipses : public demotest::BookRun<Superellipses> {
 public:
  static std::string keys() { return kKeys; }

 protected:
  static const Snapshot* screen() { return shot(kScreen, 0x10); }
};

TEST_F(Superellipses, FiveOutlinesWithTheirEnds) {
  const Snapshot* s = screen();
  ASSERT_NE(s, nullptr);
  for (int c = 0; c < 5; c++) {
    SCOPED_TRACE("curve " + std::to_string(c + 1));
    const Curve& k = kCurves[c];
    EXPECT_EQ(s->at(k.ex, k.ey), 15);
    EXPECT_EQ(s->at(k.nx, k.ny), 15);
    // The outline starts at the top on column 306 and stops on column 301 of that row.
    EXPECT_EQ(s->at(306, k.top), 15);
    EXPECT_EQ(s->at(301, k.top), 15);
    // Just above the top: the ring outside this curve, or the background's black row.
    EXPECT_EQ(s->at(306, k.top - 1), c == 0 ? 0 : 4 + c);
    EXPECT_EQ(s->at(306, k.bottom), 15);
    // The end is cut by one straight line to the next point below the axis: where the two
    // lie two columns apart, the line's middle is the middle column.
    if (k.ex - k.nx == 2 && (k.ny - k.ey) % 2 == 0) {
      int my = (k.ey + k.ny) / 2;
      EXPECT_EQ(s->at(k.ex - 1, my), 15);
      EXPECT_EQ(s->at(k.ex, my), 4 + c);
    }
  }
  // The outermost outline bounds every white pixel below the caption band.
  std::array<int, 4> outer{131, 65, 481, 298};
  EXPECT_EQ(demotest::extent(*s, 15, {0, 21, 639, 349}), outer);
}

TEST_F(Superellipses, RingsTakeTheRampColoursOnADottedBackground) {
  const Snapshot* s = screen();
  ASSERT_NE(s, nullptr);
  // Between neighbouring outlines on the axis row and on the centre column.
  struct Sample {
    int x, y;
    uint8_t color;
  } samples[] = {
      {469, 181, 5}, {446, 181, 6}, {424, 181, 7}, {402, 181, 8}, {306, 181, 9},
      {306, 72, 5},  {306, 86, 6},  {306, 101, 7}, {306, 116, 8}, {306, 150, 9},
      {306, 291, 5}, {306, 276, 6}, {306, 261, 7}, {306, 247, 8}, {142, 181, 5},
  };
  for (const Sample& p : samples)
    EXPECT_EQ(s->at(p.x, p.y), p.color) << "at (" << p.x << ", " << p.y << ")";
  EXPECT_TRUE(demotest::pattern_in(*s, {0, 21, 125, 349}, kFill3, 2, 0));
  EXPECT_TRUE(demotest::pattern_in(*s, {490, 21, 639, 349}, kFill3, 2, 0));
  EXPECT_TRUE(demotest::pattern_in(*s, {126, 300, 489, 349}, kFill3, 2, 0));
}

TEST_F(Superellipses, LastCaptionStandsOnABandOfTheLastFill) {
  const Snapshot* s = screen();
  ASSERT_NE(s, nullptr);
  const std::string caption = "Produce Concentric Superellipse a=2  b=3";
  EXPECT_TRUE(demotest::text_at(*s, 10, 10, caption, 1, 15, 9));
  EXPECT_TRUE(scenario::has_rect(*s, {0, 0, 639, 9}, 9));
  EXPECT_TRUE(scenario::has_rect(*s, {0, 18, 639, 20}, 9));
  EXPECT_TRUE(scenario::has_rect(*s, {10 + 8 * int(caption.size()), 10, 639, 17}, 9));
}

TEST_F(Superellipses, RampLoadsTheDacInIndexOrder) {
  const Snapshot* s = screen();
  ASSERT_NE(s, nullptr);
  for (int i = 0; i < 16; i++) {
    const Level& l = kRamp[i];
    int want[3] = {l.r, l.g, l.b};
    for (int c = 0; c < 3; c++)
      EXPECT_EQ(s->palette[i][c], std::lround(want[c] * 255.0 / 63.0))
          << "index " << i << " channel " << c;
  }
  // The sixteen DAC loads between the board's key and the demonstration's own.
  std::vector<Level> loads;
  for (const auto& e : demotest::events_after_read(*run_, kScreen - 1)) {
    if (e.event == "read") break;
    if (e.event != "dac") continue;
    Level l{};
    std::istringstream in(e.args);
    in >> l.reg >> l.r >> l.g >> l.b;
    loads.push_back(l);
  }
  ASSERT_EQ(loads.size(), 16u);
  for (int i = 0; i < 16; i++) {
    EXPECT_EQ(loads[i].reg, kRamp[i].reg) << "load " << i;
    EXPECT_EQ(loads[i].r, kRamp[i].r) << "load " << i;
    EXPECT_EQ(loads[i].g, kRamp[i].g) << "load " << i;
    EXPECT_EQ(loads[i].b, kRamp[i].b) << "load " << i;
  }
}

}  // namespace
