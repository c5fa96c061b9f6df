// The golden rectangle seen through the whole program: menu position 4, after board5.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/demos/demo_support.h"

namespace {

using scenario::Rect;
using scenario::Snapshot;

// Opening key, four steps right and Enter, the board's key, six bars and the picture, Esc
// in the menu.
constexpr const char* kKeys = "space right right right right enter space a b c d e f g esc";
constexpr size_t kFirstStep = 7;

struct Bar {
  Rect r;
  uint8_t color;
};
const Bar kBars[6] = {
    {{68, 110, 340, 382}, 4},  {{68, 110, 508, 382}, 5},  {{340, 110, 508, 382}, 6},
    {{340, 278, 508, 382}, 7}, {{340, 278, 404, 382}, 8}, {{340, 278, 404, 318}, 9},
};

// The caption band: `color` all round the caption's glyphs, which are white.
void expect_band(const Snapshot& s, const std::string& caption, uint8_t color) {
  EXPECT_TRUE(demotest::text_at(s, 0, 10, caption, 1, 15, color));
  EXPECT_TRUE(scenario::has_rect(s, {0, 0, 639, 9}, color));
  EXPECT_TRUE(scenario::has_rect(s, {0, 18, 639, 20}, color));
  EXPECT_TRUE(scenario::has_rect(s, {8 * int(caption.size()), 10, 639, 17}, color));
}

class Golden : public demotest::BookRun<Golden> {
 public:
  static std::string keys() { return kKeys; }

 protected:
  static std::vector<const Snapshot*> steps() { return shots(kFirstStep, 7, 0x12); }
};

TEST_F(Golden, EachStepAddsItsBarExactly) {
  auto shots = steps();
  ASSERT_EQ(shots.size(), 7u);
  for (int k = 0; k < 6; k++) {
    SCOPED_TRACE("step " + std::to_string(k));
    const Snapshot& s = *shots[k];
    const Bar& b = kBars[k];
    EXPECT_TRUE(scenario::has_rect(s, b.r, b.color));
    // One pixel further out on every side is some other colour.
    EXPECT_NE(s.at(b.r.x0 - 1, b.r.y0), b.color);
    EXPECT_NE(s.at(b.r.x1 + 1, b.r.y1), b.color);
    EXPECT_NE(s.at(b.r.x0, b.r.y0 - 1), b.color);
    EXPECT_NE(s.at(b.r.x1, b.r.y1 + 1), b.color);
    EXPECT_TRUE(demotest::text_at(s, 100, 470, "Press Enter to Continue", 1, 15, 0));
  }
  // The square of step 0 is wholly painted over by the rectangle of step 1.
  EXPECT_EQ(scenario::count_color(*shots[1], 4, Rect{0, 21, 639, 479}), 0);
}

TEST_F(Golden, FinalCutsLeaveSquaresAndTheLastRectangle) {
  auto shots = steps();
  ASSERT_EQ(shots.size(), 7u);
  const Snapshot& s = *shots[5];
  const Bar visible[] = {
      {{68, 110, 339, 382}, 5},  {{340, 110, 508, 277}, 6}, {{405, 278, 508, 382}, 7},
      {{340, 319, 404, 382}, 8}, {{340, 278, 404, 318}, 9},
  };
  for (const Bar& b : visible) EXPECT_TRUE(scenario::has_rect(s, b.r, b.color));
  EXPECT_TRUE(scenario::has_rect(s, {67, 21, 67, 469}, 0));
  EXPECT_TRUE(scenario::has_rect(s, {509, 21, 509, 469}, 0));
  EXPECT_TRUE(scenario::has_rect(s, {68, 109, 508, 109}, 0));
  EXPECT_TRUE(scenario::has_rect(s, {68, 383, 508, 383}, 0));
}

TEST_F(Golden, CaptionBandsTakeTheLastFillColour) {
  auto shots = steps();
  ASSERT_EQ(shots.size(), 7u);
  expect_band(*shots[0], "Start with a Square", 0);
  expect_band(*shots[1], "Extend the square to create a golden rectangle", 4);
  const std::string divide =
      "Divide the smaller rectangle into a square and another golden rectangle";
  for (int k = 2; k < 6; k++) {
    SCOPED_TRACE("step " + std::to_string(k));
    expect_band(*shots[k], divide, 5);
  }
  expect_band(*shots[6], "Connect the corresponding points on each rectangle to form a spiral", 9);
}

}  // namespace
