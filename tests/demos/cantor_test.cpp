// The Cantor set seen through the whole program: menu position 0, after board2.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/demos/demo_support.h"

namespace {

using scenario::Rect;
using scenario::Snapshot;

// Opening key, Enter on tile 0, the board's key, the six steps (Esc advances like any
// other key), Esc in the menu.
constexpr const char* kKeys = "space enter space a esc c d e f esc";
constexpr size_t kFirstScreen = 3;

struct Row {
  int count;                               // pieces in the row
  int span;                                // right - left of each piece
  std::vector<std::pair<int, int>> first;  // the first pieces, left to right
};

const Row kRows[7] = {
    {1, 560, {{40, 600}}},
    {2, 186, {{40, 226}, {414, 600}}},
    {4, 62, {{40, 102}, {164, 226}, {414, 476}, {538, 600}}},
    {8,
     20,
     {{40, 60}, {82, 102}, {164, 184}, {206, 226}, {414, 434}, {456, 476}, {538, 558}, {580, 600}}},
    {16, 6, {{40, 46}, {54, 60}, {82, 88}, {96, 102}}},
    {32, 2, {{40, 42}, {44, 46}, {54, 56}, {58, 60}}},
    {64, 0, {{40, 40}, {42, 42}, {44, 44}, {46, 46}}},
};

// Runs of light green along one pixel row.
std::vector<std::pair<int, int>> green_runs(const Snapshot& s, int y) {
  std::vector<std::pair<int, int>> runs;
  for (int x = 0; x < s.w; x++) {
    if (s.at(x, y) != 10) continue;
    int start = x;
    while (x + 1 < s.w && s.at(x + 1, y) == 10) x++;
    runs.emplace_back(start, x);
  }
  return runs;
}

class Cantor : public demotest::BookRun<Cantor> {
 public:
  static std::string keys() { return kKeys; }

 protected:
  static std::vector<const Snapshot*> steps() { return shots(kFirstScreen, 6, 0x10); }
};

TEST_F(Cantor, EachStepAddsOneRowOfPiecesWithTheirGaps) {
  auto shots = steps();
  ASSERT_EQ(shots.size(), 6u);
  for (int step = 1; step <= 6; step++) {
    const Snapshot& s = *shots[step - 1];
    SCOPED_TRACE("step " + std::to_string(step));
    for (int row = 0; row <= 6; row++) {
      int bot = 50 + 30 * row;
      auto runs = green_runs(s, bot + 10);
      if (row > step) {
        EXPECT_TRUE(runs.empty()) << "row " << row << " drawn too early";
        continue;
      }
      ASSERT_EQ(runs.size(), size_t(kRows[row].count)) << "row " << row;
      for (size_t k = 0; k < runs.size(); k++)
        EXPECT_EQ(runs[k].second - runs[k].first, kRows[row].span)
            << "row " << row << " piece " << k;
      for (size_t k = 0; k < kRows[row].first.size(); k++)
        EXPECT_EQ(runs[k], kRows[row].first[k]) << "row " << row << " piece " << k;
      // 21 pixel rows high, with black rows between bar rows.
      EXPECT_TRUE(scenario::has_rect(s, {40, bot, 40, bot + 20}, 10)) << "row " << row;
      EXPECT_EQ(s.at(40, bot - 1), 0) << "row " << row;
      EXPECT_EQ(s.at(40, bot + 21), 0) << "row " << row;
    }
  }
  // The middle gap of row 1 is as wide as each of its pieces, over the whole bar height.
  EXPECT_TRUE(scenario::has_rect(*shots[0], {227, 80, 413, 100}, 0));
  EXPECT_TRUE(scenario::has_rect(*shots[0], {40, 80, 226, 100}, 10));
  EXPECT_TRUE(scenario::has_rect(*shots[0], {414, 80, 600, 100}, 10));
}

TEST_F(Cantor, CaptionsStandOnABlankedBand) {
  auto shots = steps();
  ASSERT_EQ(shots.size(), 6u);
  const std::string first = "Begin with a line and remove the middle third";
  const std::string middle = "Remove the middle third of the remaining segments";
  const std::string last = "The Cantor Set is the dust of points that remain";
  for (int step = 1; step <= 6; step++) {
    const Snapshot& s = *shots[step - 1];
    SCOPED_TRACE("step " + std::to_string(step));
    const std::string& caption = step == 1 ? first : step == 6 ? last : middle;
    // Clear glyph pixels must be black: an earlier caption left standing would show.
    EXPECT_TRUE(demotest::text_at(s, 10, 10, caption, 1, 15, 0));
    int end = 10 + 8 * static_cast<int>(caption.size());
    EXPECT_TRUE(scenario::has_rect(s, {0, 0, 639, 9}, 0));
    EXPECT_TRUE(scenario::has_rect(s, {0, 18, 639, 49}, 0));
    EXPECT_TRUE(scenario::has_rect(s, {0, 10, 9, 17}, 0));
    EXPECT_TRUE(scenario::has_rect(s, {end, 10, 639, 17}, 0));
    EXPECT_TRUE(demotest::text_at(s, 10, 300, "Press Enter", 1, 15, 0));
  }
}

}  // namespace
