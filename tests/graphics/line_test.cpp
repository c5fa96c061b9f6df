// Lines, thick lines, the highlight box, circles.

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <random>
#include <vector>

#include "tests/graphics/graphics_fixture.h"

namespace gfxtest {
namespace {

std::vector<std::array<int, 2>> lit(int l, int t, int r, int b, uint8_t c) {
  std::vector<std::array<int, 2>> out;
  for (int y = t; y <= b; ++y)
    for (int x = l; x <= r; ++x)
      if (px(x, y) == c) out.push_back({x, y});
  return out;
}

// Both ends drawn, one pixel per step of the longer axis, neighbours 8-connected, and the
// pixel chosen nearest to the true line.
TEST_F(GraphicsTest, LinesAreBresenhamWithBothEnds) {
  const int ends[][4] = {{10, 10, 60, 30},   {60, 30, 10, 10},   {5, 100, 5, 140},
                         {300, 50, 200, 49}, {20, 200, 50, 290}, {400, 300, 420, 200},
                         {7, 7, 7, 7},       {100, 10, 140, 50}};
  for (const auto& e : ends) {
    SCOPED_TRACE(::testing::Message() << e[0] << "," << e[1] << " - " << e[2] << "," << e[3]);
    open_ega();
    graphics::line(e[0], e[1], e[2], e[3]);
    const auto pts = lit(0, 0, 639, 349, 15);
    const int dx = std::abs(e[2] - e[0]), dy = std::abs(e[3] - e[1]);
    EXPECT_EQ(static_cast<int>(pts.size()), std::max(dx, dy) + 1);
    EXPECT_EQ(px(e[0], e[1]), 15);
    EXPECT_EQ(px(e[2], e[3]), 15);
    for (const auto& p : pts) {
      // Distance from the true line, measured along the shorter axis, at most one half.
      const double num = std::abs(static_cast<double>(e[3] - e[1]) * (p[0] - e[0]) -
                                  static_cast<double>(e[2] - e[0]) * (p[1] - e[1]));
      if (dx || dy) {
        EXPECT_LE(num / std::max(dx, dy), 0.5 + 1e-9) << p[0] << "," << p[1];
      }
    }
  }
}

// Copy mode and XOR mode take different paths through the library; on a blank screen they
// must light the same pixels, for lines inside the screen and lines crossing its edges.
TEST_F(GraphicsTest, EveryLinePathChoosesTheSamePixels) {
  std::mt19937 rng(11);
  for (int i = 0; i < 300; ++i) {
    const int span = i < 150 ? 12 : 900;  // short curve steps, then long lines
    const int x1 = static_cast<int>(rng() % 640), y1 = static_cast<int>(rng() % 350);
    int x2 = x1 + static_cast<int>(rng() % (2 * span + 1)) - span;
    int y2 = y1 + static_cast<int>(rng() % (2 * span + 1)) - span;
    // A third of them along an axis, as every step of the curve demonstration is.
    if (i % 3 == 1) x2 = x1;
    if (i % 3 == 2) y2 = y1;
    SCOPED_TRACE(::testing::Message() << x1 << "," << y1 << " - " << x2 << "," << y2);
    open_ega();
    graphics::setcolor(9);
    graphics::line(x1, y1, x2, y2);
    const std::vector<uint8_t> copy = planes();
    open_ega();
    graphics::setcolor(9);
    graphics::setwritemode(graphics::XOR_PUT);
    graphics::line(x1, y1, x2, y2);
    ASSERT_EQ(planes(), copy);
  }
}

TEST_F(GraphicsTest, LinetoMovesThePositionAndLineDoesNot) {
  open_ega();
  graphics::moveto(10, 10);
  graphics::lineto(20, 10);
  graphics::line(100, 100, 110, 100);
  graphics::outtextxy(300, 300, "A");
  graphics::lineto(20, 20);  // from (20, 10)
  EXPECT_EQ(lit(20, 0, 20, 30, 15).size(), 11u);
  EXPECT_EQ(px(100, 105), 0);
}

TEST_F(GraphicsTest, LinesClipWithoutWrapping) {
  open_ega();
  graphics::line(-1000, 5, 1000, 5);
  graphics::line(639, 20, 900, 40);  // leaves at the right edge
  graphics::line(-30000, -30000, 30000, 30000);
  EXPECT_EQ(lit(0, 5, 639, 5, 15).size(), 640u);
  EXPECT_TRUE(lit(0, 4, 639, 4, 15).size() <= 1);  // only the diagonal
  EXPECT_EQ(px(0, 21), 0);                         // nothing wrapped into the next line's start
  EXPECT_EQ(px(639, 20), 15);
  for (int k = 0; k < 4; ++k)
    for (size_t i = 350 * 80; i < pc::VideoCard::kPlaneBytes; ++i)
      ASSERT_EQ(pc::machine().video.plane(k)[i], 0) << i;
}

TEST_F(GraphicsTest, ThickLinesAddTheNeighboursAcrossTheDirection) {
  open_ega();
  graphics::setlinestyle(0, 0, 3);
  graphics::line(10, 20, 40, 25);    // mostly horizontal: rows y-1..y+1
  graphics::line(100, 20, 103, 60);  // mostly vertical: columns x-1..x+1
  for (int x = 10; x <= 40; ++x) {
    std::vector<int> rows;
    for (int y = 10; y <= 40; ++y)
      if (px(x, y) == 15) rows.push_back(y);
    ASSERT_EQ(rows.size(), 3u) << x;
    EXPECT_EQ(rows[2] - rows[0], 2) << x;
  }
  for (int y = 20; y <= 60; ++y) EXPECT_EQ(lit(90, y, 115, y, 15).size(), 3u) << y;
}

// The menu's highlight: rectangle (x+2, y+2, x+153, y+78) three pixels thick covers exactly
// the frame x+1..x+154 by y+1..y+79, three pixels deep, and nothing outside the 156x81 area.
TEST_F(GraphicsTest, ThickHighlightBoxStaysInsideItsSaveArea) {
  const int corners[][2] = {{27, 14}, {398, 221}, {213, 114}};
  for (const auto& c : corners) {
    open_ega();
    const int x = c[0], y = c[1];
    graphics::setlinestyle(0, 0, 3);
    graphics::rectangle(x + 2, y + 2, x + 153, y + 78);
    for (int py = y - 3; py <= y + 83; ++py)
      for (int pxl = x - 3; pxl <= x + 158; ++pxl) {
        const bool in_box = pxl >= x + 1 && pxl <= x + 154 && py >= y + 1 && py <= y + 79;
        const bool in_hole = pxl >= x + 4 && pxl <= x + 151 && py >= y + 4 && py <= y + 76;
        // The extreme corners belong to neither line's band.
        const bool corner = (pxl == x + 1 || pxl == x + 154) && (py == y + 1 || py == y + 79);
        EXPECT_EQ(px(pxl, py), in_box && !in_hole && !corner ? 15 : 0) << pxl - x << "," << py - y;
      }
  }
}

TEST_F(GraphicsTest, XorLinesUndoThemselvesAndStylesSkipPixels) {
  open_ega();
  graphics::setfillstyle(1, 6);
  graphics::bar(0, 0, 200, 100);
  const std::vector<uint8_t> before = planes();
  graphics::setwritemode(graphics::XOR_PUT);
  graphics::setcolor(3);
  graphics::line(5, 5, 180, 90);
  EXPECT_EQ(px(5, 5), 6 ^ 3);
  graphics::line(5, 5, 180, 90);
  EXPECT_EQ(planes(), before);
  graphics::setwritemode(graphics::COPY_PUT);
  graphics::setlinestyle(4, 0xF0F0, 1);  // user: four on, four off
  graphics::line(0, 200, 31, 200);
  for (int x = 0; x < 32; ++x) EXPECT_EQ(px(x, 200), (x / 4) % 2 == 0 ? 3 : 0) << x;
  graphics::setlinestyle(1, 0, 1);  // dotted: some on, some off
  graphics::line(0, 210, 63, 210);
  const size_t on = lit(0, 210, 63, 210, 3).size();
  EXPECT_GT(on, 0u);
  EXPECT_LT(on, 64u);
}

TEST_F(GraphicsTest, CircleOfRadiusZeroIsOnePixel) {
  open(graphics::VGA, graphics::VGAHI);
  graphics::circle(320, 240, 0);
  EXPECT_EQ(lit(0, 0, 639, 479, 15), (std::vector<std::array<int, 2>>{{320, 240}}));
}

// The vertical radius follows the mode's pixel shape; the outline is closed, so a 4-connected
// fill from the centre stays inside its bounding box.
TEST_F(GraphicsTest, CirclesAreRoundAndClosed) {
  struct Mode {
    int16_t driver, mode;
    double aspect;
    int height;
  };
  const Mode modes[] = {{9, 2, 1.0, 480}, {3, 1, 350.0 / 480, 350}, {9, 0, 200.0 / 480, 200}};
  for (const Mode& m : modes) {
    for (int r : {1, 2, 3, 5, 8, 13, 40, 99}) {
      SCOPED_TRACE(::testing::Message() << "height " << m.height << " r " << r);
      open(m.driver, m.mode);
      const int cx = 320, cy = m.height / 2;
      graphics::circle(cx, cy, r);
      const auto pts = lit(0, 0, 639, m.height - 1, 15);
      int top = cy, bottom = cy, left = cx, right = cx;
      for (const auto& p : pts) {
        top = std::min(top, p[1]);
        bottom = std::max(bottom, p[1]);
        left = std::min(left, p[0]);
        right = std::max(right, p[0]);
      }
      const int ry = static_cast<int>(r * m.aspect + 0.5);
      EXPECT_EQ(left, cx - r);
      EXPECT_EQ(right, cx + r);
      EXPECT_EQ(top, cy - ry);
      EXPECT_EQ(bottom, cy + ry);
      for (const auto& p : pts) {  // symmetric about both axes
        EXPECT_EQ(px(2 * cx - p[0], p[1]), 15);
        EXPECT_EQ(px(p[0], 2 * cy - p[1]), 15);
      }
      if (ry >= 2) {
        graphics::setfillstyle(1, 4);
        graphics::floodfill(cx, cy, 15);
        EXPECT_EQ(px(cx, cy), 4);
        EXPECT_EQ(lit(0, 0, 639, m.height - 1, 4).size(), lit(left, top, right, bottom, 4).size());
        EXPECT_EQ(px(left - 1, cy), 0);
      }
    }
  }
}

TEST_F(GraphicsTest, CirclesClipAtTheEdges) {
  open_ega();
  graphics::circle(2, 2, 30);
  graphics::circle(637, 347, 30);
  EXPECT_EQ(px(32, 2), 15);
  EXPECT_EQ(px(607, 347), 15);
  for (int k = 0; k < 4; ++k)
    for (size_t i = 350 * 80; i < pc::VideoCard::kPlaneBytes; ++i)
      ASSERT_EQ(pc::machine().video.plane(k)[i], 0) << i;
  // A circle overlapping the left edge does not reappear at the end of the line above.
  EXPECT_TRUE(lit(600, 0, 639, 40, 15).empty());
}

// Coordinates at the ends of the int range draw what falls on the screen and nothing else.
TEST_F(GraphicsTest, ExtremeCoordinatesOnlyDrawWhatIsOnTheScreen) {
  open_ega();
  graphics::line(INT_MIN, 100, INT_MAX, 100);
  EXPECT_EQ(lit(0, 100, 639, 100, 15).size(), 640u);
  graphics::setlinestyle(0, 0, 3);
  graphics::line(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
  graphics::line(50, INT_MIN, 50, INT_MAX);
  graphics::circle(INT_MAX, INT_MAX, INT_MAX);
  graphics::circle(INT_MIN, 0, 5);
  graphics::bar(INT_MIN, INT_MIN, INT_MAX, 10);
  graphics::outtextxy(INT_MAX - 3, INT_MAX - 3, "abc");
  graphics::outtextxy(INT_MIN, 0, "abc");
  char img[64] = {};
  graphics::getimage(INT_MAX - 4, 0, INT_MAX, 4, img);
  graphics::putimage(INT_MAX, INT_MAX, img, graphics::COPY_PUT);
  graphics::putimage(INT_MIN, INT_MIN, img, graphics::XOR_PUT);
  EXPECT_EQ(lit(0, 0, 639, 10, 15).size(), 640u * 11);
  EXPECT_EQ(lit(49, 11, 51, 349, 15).size(), 3u * 339);
  for (int k = 0; k < 4; ++k)
    for (size_t i = 350 * 80; i < pc::VideoCard::kPlaneBytes; ++i)
      ASSERT_EQ(pc::machine().video.plane(k)[i], 0) << i;
}

}  // namespace
}  // namespace gfxtest
