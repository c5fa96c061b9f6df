// The generator curve seen through the whole program: menu position 7, after board4.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/demos/demo_support.h"

namespace {

using scenario::Snapshot;

std::string to_curve() {
  return "space right right right right right right right enter space";
}
constexpr size_t kFirstStep = 10;

const std::string kApply = "Apply a scaled down version of generator 4 times to previous curve";
const std::string kHint = "If you have time press return,otherwise press ESC";

struct Step {
  uint8_t color;
  std::array<int, 4> extent;  // columns and rows of the curve
};
const Step kSteps[6] = {
    {5, {159, 117, 400, 292}}, {7, {159, 88, 440, 292}},  {15, {159, 73, 460, 292}},
    {1, {159, 66, 470, 292}},  {14, {159, 62, 475, 292}}, {10, {159, 61, 477, 292}},
};

// Keys read between the curve's mode set and its return to text mode.
int reads_in_curve(const scenario::Run& run) {
  bool open = false;
  int n = 0;
  for (const auto& e : demotest::events_after_read(run, kFirstStep - 1)) {
    if (e.event == "mode") {
      if (open) break;
      open = e.args == "0x10";
    }
    if (open && e.event == "read") n++;
  }
  return n;
}

class Hilbert : public demotest::BookRun<Hilbert> {
 public:
  // Cursor and function keys at the first five waits go on like any key but Esc.
  static std::string keys() { return to_curve() + " right up f1 down left a esc"; }

 protected:
  static std::vector<const Snapshot*> steps() { return shots(kFirstStep, 6, 0x10); }
};

TEST_F(Hilbert, GeneratorWalksTheSixteenPointsInOrder) {
  auto shots = steps();
  ASSERT_EQ(shots.size(), 6u);
  const Snapshot& s = *shots[0];
  const int cols[4] = {159, 239, 320, 400};
  const int rows[4] = {292, 234, 175, 117};
  // The walk as (column, row) grid indices, from the table of screen points.
  const std::array<int, 2> walk[16] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {2, 0}, {3, 0},
                                       {3, 1}, {2, 1}, {2, 2}, {3, 2}, {3, 3}, {2, 3},
                                       {1, 3}, {1, 2}, {0, 2}, {0, 3}};
  for (const auto& p : walk) EXPECT_EQ(s.at(cols[p[0]], rows[p[1]]), 5);
  // Every pair of neighbouring grid points is joined exactly when the walk joins them.
  auto joined = [&](std::array<int, 2> a, std::array<int, 2> b) {
    for (int i = 0; i + 1 < 16; i++)
      if ((walk[i] == a && walk[i + 1] == b) || (walk[i] == b && walk[i + 1] == a)) return true;
    return false;
  };
  for (int c = 0; c < 4; c++) {
    for (int r = 0; r < 4; r++) {
      if (c < 3) {
        int mx = (cols[c] + cols[c + 1]) / 2;
        EXPECT_EQ(s.at(mx, rows[r]) == 5, joined({c, r}, {c + 1, r})) << mx << "," << rows[r];
      }
      if (r < 3) {
        int my = (rows[r] + rows[r + 1]) / 2;
        EXPECT_EQ(s.at(cols[c], my) == 5, joined({c, r}, {c, r + 1})) << cols[c] << "," << my;
      }
    }
  }
  EXPECT_TRUE(
      demotest::text_at(s, 0, 0, "The generator is a connected set of straight lines", 1, 5, 0));
}

TEST_F(Hilbert, EachOrderFillsItsSquareAndEndsTopLeft) {
  auto shots = steps();
  ASSERT_EQ(shots.size(), 6u);
  for (int k = 0; k < 6; k++) {
    SCOPED_TRACE("step " + std::to_string(k + 1));
    const Snapshot& s = *shots[k];
    const Step& step = kSteps[k];
    EXPECT_EQ(demotest::extent(s, step.color, {0, 16, 639, 299}), step.extent);
    EXPECT_EQ(s.at(159, 292), step.color);
    EXPECT_EQ(s.at(159, step.extent[1]), step.color);
  }
}

TEST_F(Hilbert, CaptionsAndTheHint) {
  auto shots = steps();
  ASSERT_EQ(shots.size(), 6u);
  for (int k = 1; k < 6; k++) {
    SCOPED_TRACE("step " + std::to_string(k + 1));
    const Snapshot& s = *shots[k];
    // Step 4 writes no caption: the white one of step 3 stays.
    uint8_t color = k == 3 ? 15 : kSteps[k].color;
    EXPECT_TRUE(demotest::text_at(s, 0, 0, kApply, 1, color, 0));
    EXPECT_TRUE(scenario::has_rect(s, {0, 8, 639, 15}, 0));
    EXPECT_TRUE(scenario::has_rect(s, {8 * int(kApply.size()), 0, 639, 7}, 0));
    if (k < 4) {
      EXPECT_TRUE(scenario::has_rect(s, {0, 293, 639, 349}, 0));
    } else {
      EXPECT_TRUE(demotest::text_at(s, 10, 300, kHint, 1, 14, 0));
    }
  }
  EXPECT_EQ(reads_in_curve(*run_), 6);
}

TEST(HilbertEscape, EscapeAtEachOfTheFirstFiveWaitsEndsIt) {
  for (int wait = 1; wait <= 5; wait++) {
    SCOPED_TRACE("Esc at wait " + std::to_string(wait));
    std::string keys = to_curve();
    for (int i = 1; i < wait; i++) keys += " a";
    scenario::Run run = demotest::run_book(keys + " esc esc");
    EXPECT_EQ(reads_in_curve(run), wait);
    // The curve's screens, then the menu's own.
    EXPECT_EQ(run.snaps.size(), kFirstStep + wait + 1);
  }
}

}  // namespace
