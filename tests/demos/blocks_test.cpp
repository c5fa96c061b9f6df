// The blocks seen through the whole program: menu position 3, no board.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/demos/demo_support.h"

namespace {

using scenario::Rect;
using scenario::Snapshot;

constexpr const char* kToBlocks = "space right right right enter";
constexpr size_t kScreen = 5;
constexpr double kTickMs = 65536.0 * 1000.0 / 1193180.0;

const uint8_t kHatch2[8] = {0x82, 0x44, 0x28, 0x10, 0x28, 0x44, 0x82, 0x01};

struct Place {
  int x, y;
};
// Block j stands in column m at level r, j = m(m+1)/2 + r.
Place place(int j) {
  int m = 0;
  while ((m + 1) * (m + 2) / 2 <= j) m++;
  int r = j - m * (m + 1) / 2;
  return {610 - 30 * m, 310 - 22 * r};
}

// The time the demonstration opened its screen: its mode set after the menu's last key.
double opened_ms(const scenario::Run& run) {
  for (const auto& e : demotest::events_after_read(run, kScreen - 1))
    if (e.event == "mode" && e.args == "0x10") return e.ms;
  return -1;
}

class Blocks : public demotest::BookRun<Blocks> {
 public:
  static std::string keys() { return std::string(kToBlocks) + " a esc"; }

 protected:
  static const Snapshot* screen() { return shot(kScreen, 0x10); }
};

TEST_F(Blocks, FortyFiveBlocksInTheirPlaces) {
  const Snapshot* s = screen();
  ASSERT_NE(s, nullptr);
  uint8_t previous = 255;
  for (int j = 0; j < 45; j++) {
    SCOPED_TRACE("block " + std::to_string(j));
    Place p = place(j);
    uint8_t color = s->at(p.x + 1, p.y);
    // Colours 1 to 9, then 11 on, skipping the background; past 15 they only stay apart.
    int number = j < 9 ? j + 1 : j + 2;
    if (number <= 15) {
      EXPECT_EQ(color, number);
    }
    EXPECT_NE(color, 10);
    EXPECT_NE(color, 0);
    EXPECT_NE(color, previous);
    previous = color;
    // 31 columns wide, 22 rows high; the left column is the next column's right one.
    EXPECT_TRUE(scenario::has_rect(*s, {p.x + 1, p.y, std::min(p.x + 29, 639), p.y + 21}, color));
    if (p.x > 370) {
      EXPECT_EQ(s->at(p.x, p.y + 5), s->at(p.x - 1, p.y + 5));
    } else {
      EXPECT_EQ(s->at(p.x, p.y + 5), color);
      EXPECT_EQ(s->at(p.x - 1, p.y + 5), 10);
    }
  }
  // Above the staircase the field is clear again: every dropped block was erased.
  for (int m = 0; m < 9; m++) {
    int x = 610 - 30 * m;
    EXPECT_TRUE(scenario::has_rect(*s, {x + 1, 10, std::min(x + 29, 639), 310 - 22 * m - 1}, 10))
        << "column " << m;
  }
  EXPECT_TRUE(scenario::has_rect(*s, {0, 41, 369, 199}, 10));
  EXPECT_TRUE(scenario::has_rect(*s, {151, 200, 369, 340}, 10));
  EXPECT_TRUE(scenario::has_rect(*s, {0, 281, 150, 340}, 10));
}

TEST_F(Blocks, TopLineTotalsBoxAndHatching) {
  const Snapshot* s = screen();
  ASSERT_NE(s, nullptr);
  for (int t = 1; t <= 9; t++) {
    int x = 5 + 43 * (t - 1);
    EXPECT_TRUE(demotest::glyph_at(*s, x, 25, char('0' + t), 2, 0, 10)) << "term " << t;
    if (t < 9) {
      EXPECT_TRUE(demotest::glyph_at(*s, x + 19, 25, '+', 2, 0, 10)) << "plus " << t;
    }
  }
  EXPECT_TRUE(scenario::has_rect(*s, {365, 10, 639, 133}, 10)) << "something after the 9";
  EXPECT_TRUE(scenario::has_rect(*s, {0, 10, 4, 40}, 10));
  // The total box: 45 in 32-pixel glyphs on a clear inner field, a hatched frame round it.
  EXPECT_TRUE(demotest::text_at(*s, 70, 210, "45", 4, 0, 10));
  EXPECT_TRUE(scenario::has_rect(*s, {15, 205, 69, 275}, 10));
  EXPECT_TRUE(scenario::has_rect(*s, {134, 205, 145, 275}, 10));
  EXPECT_TRUE(scenario::has_rect(*s, {70, 242, 133, 275}, 10));
  EXPECT_TRUE(scenario::has_rect(*s, {70, 205, 133, 209}, 10));
  const Rect hatched[] = {{0, 0, 639, 9},      {0, 341, 639, 349}, {10, 200, 150, 204},
                          {10, 276, 150, 280}, {10, 205, 14, 275}, {146, 205, 150, 275}};
  for (const Rect& r : hatched) EXPECT_TRUE(demotest::pattern_in(*s, r, kHatch2, 7, 0));
}

TEST_F(Blocks, FortyFivePausesOfTwelveTicks) {
  const Snapshot* s = screen();
  ASSERT_NE(s, nullptr);
  double start = opened_ms(*run_);
  ASSERT_GE(start, 0);
  // Each pause starts somewhere inside a tick, so it lasts between 11 and 12 tick periods;
  // one after another they start right at a tick, so only the first can be short.
  double elapsed = s->ms - start;
  EXPECT_GE(elapsed, (45 * 12 - 1) * kTickMs - 1);
  EXPECT_LE(elapsed, 45 * 12 * kTickMs + 1);
}

TEST(BlocksKeys, KeyTypedDuringTheAnimationEndsTheFinalWait) {
  // Typed five seconds in; the animation does not read it, the final wait takes it.
  scenario::Run run = demotest::run_book(std::string(kToBlocks) + " +5000 a esc");
  double start = opened_ms(run);
  ASSERT_GE(start, 0);
  auto typed = run.events("typed 0x1E61");
  auto read = run.events("read 0x1E61");
  ASSERT_EQ(typed.size(), 1u);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_LT(typed[0].ms, start + 6000);
  EXPECT_GE(read[0].ms, start + (45 * 12 - 1) * kTickMs - 1);
  // No wait of its own: the next screen is the menu's.
  ASSERT_EQ(run.snaps.size(), kScreen + 1);
  EXPECT_GE(run.snaps[kScreen].ms, static_cast<uint32_t>(read[0].ms));
}

}  // namespace
