// Bars and flood fills: inclusive edges, clipping, patterns on the screen grid, and the
// region a fill finds.

#include <array>
#include <cstdint>
#include <deque>
#include <random>
#include <vector>

#include "tests/graphics/graphics_fixture.h"

namespace gfxtest {
namespace {

constexpr char kFill3[8] = {0x00, 0x20, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00};
constexpr char kHatch2[8] = {char(0x82), 0x44, 0x28, 0x10, 0x28, 0x44, char(0x82), 0x01};

bool pattern_bit(const char* pat, int x, int y) {
  return (static_cast<uint8_t>(pat[y & 7]) >> (7 - (x & 7))) & 1;
}

TEST_F(GraphicsTest, BarsAreInclusiveAndTheLaterBarWinsTheSharedEdge) {
  open_ega();
  graphics::setfillstyle(1, 4);
  graphics::bar(68, 110, 340, 282);
  graphics::setfillstyle(1, 5);
  graphics::bar(340, 110, 508, 282);
  EXPECT_EQ(px(68, 110), 4);
  EXPECT_EQ(px(339, 282), 4);
  EXPECT_EQ(px(340, 110), 5);  // shared column goes to the later bar
  EXPECT_EQ(px(508, 282), 5);
  EXPECT_EQ(px(67, 110), 0);
  EXPECT_EQ(px(509, 200), 0);
  EXPECT_EQ(px(200, 109), 0);
  EXPECT_EQ(px(200, 283), 0);
  // Reversed corners name the same rectangle; a single column is one pixel wide.
  graphics::setfillstyle(1, 2);
  graphics::bar(30, 20, 10, 5);
  EXPECT_EQ(region(10, 5, 30, 20), std::vector<uint8_t>(21 * 16, 2));
  graphics::setfillstyle(1, 9);
  graphics::bar(40, 0, 40, 20);
  EXPECT_EQ(px(40, 10), 9);
  EXPECT_EQ(px(39, 10), 0);
  EXPECT_EQ(px(41, 10), 0);
}

// Past any edge, nothing may land in the neighbouring line or outside the screen's memory.
TEST_F(GraphicsTest, BarsClipAtEveryEdge) {
  struct Case {
    int l, t, r, b;
    int first_x, first_y, last_x, last_y;  // what must be filled
  };
  const Case cases[] = {
      {-20, 10, 5, 12, 0, 10, 5, 12},        // left
      {630, 10, 700, 12, 630, 10, 639, 12},  // right
      {10, -9, 12, 3, 10, 0, 12, 3},         // top
      {10, 340, 12, 400, 10, 340, 12, 349},  // bottom
      {-5, -5, 2000, 2000, 0, 0, 639, 349},  // all four
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.l << "," << c.t << "," << c.r << "," << c.b);
    open_ega();
    graphics::bar(c.l, c.t, c.r, c.b);
    int set = 0;
    for (int y = 0; y < 350; ++y)
      for (int x = 0; x < 640; ++x) {
        const bool in = x >= c.first_x && x <= c.last_x && y >= c.first_y && y <= c.last_y;
        set += px(x, y) != 0;
        if (in != (px(x, y) == 15)) ADD_FAILURE() << "pixel " << x << "," << y;
      }
    EXPECT_EQ(set, (c.last_x - c.first_x + 1) * (c.last_y - c.first_y + 1));
    for (int k = 0; k < 4; ++k)
      for (size_t i = 350 * 80; i < pc::VideoCard::kPlaneBytes; ++i)
        if (pc::machine().video.plane(k)[i] != 0) {
          ADD_FAILURE() << "plane " << k << " byte " << i << " written below the screen";
          break;
        }
  }
}

// The cell is laid on the screen grid, not on the bar's corner; clear bits take colour 0.
TEST_F(GraphicsTest, PatternsLieOnTheScreenGrid) {
  struct Case {
    const char* pat;
    int color;
    int l, t, r, b;
  };
  const Case cases[] = {
      {kFill3, 2, 0, 0, 640, 350},
      {kFill3, 2, 13, 7, 101, 45},
      {kHatch2, 7, 10, 200, 150, 280},
      {kHatch2, 2, 3, 26, 637, 227},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.l << "," << c.t << " colour " << c.color);
    open_ega();
    graphics::setfillstyle(1, 9);
    graphics::bar(0, 0, 639, 349);  // the pattern's clear bits must paint over this
    graphics::setfillpattern(c.pat, c.color);
    graphics::bar(c.l, c.t, c.r, c.b);
    int wrong = 0;
    for (int y = 0; y < 350 && wrong < 5; ++y)
      for (int x = 0; x < 640 && wrong < 5; ++x) {
        const bool in = x >= c.l && x <= c.r && y >= c.t && y <= c.b;
        const int want = !in ? 9 : (pattern_bit(c.pat, x, y) ? c.color : 0);
        if (px(x, y) != want) {
          ++wrong;
          ADD_FAILURE() << x << "," << y << " is " << int(px(x, y)) << " not " << want;
        }
      }
  }
  // fill_3 in numbers: dots exactly at x%8==2,y%8==1 and x%8==6,y%8==5.
  open_ega();
  graphics::setfillpattern(kFill3, 2);
  graphics::bar(0, 0, 15, 15);
  std::vector<std::array<int, 2>> dots;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      if (px(x, y) == 2) dots.push_back({x, y});
  const std::vector<std::array<int, 2>> want = {{2, 1}, {10, 1}, {6, 5},  {14, 5},
                                                {2, 9}, {10, 9}, {6, 13}, {14, 13}};
  EXPECT_EQ(dots, want);
}

TEST_F(GraphicsTest, EmptyFillPaintsColourZeroAndEveryStyleDiffers) {
  open_ega();
  graphics::setfillstyle(1, 12);
  graphics::bar(0, 0, 639, 349);
  graphics::setfillstyle(0, 12);
  graphics::bar(8, 8, 15, 15);
  EXPECT_EQ(region(8, 8, 15, 15), std::vector<uint8_t>(64, 0));
  std::vector<std::vector<uint8_t>> cells;
  for (int style = 0; style <= 11; ++style) {
    graphics::setfillstyle(style, 12);
    graphics::bar(16 * style, 40, 16 * style + 7, 47);
    cells.push_back(region(16 * style, 40, 16 * style + 7, 47));
  }
  for (size_t i = 0; i < cells.size(); ++i)
    for (size_t j = i + 1; j < cells.size(); ++j) EXPECT_NE(cells[i], cells[j]) << i << " " << j;
}

// A plain breadth-first 4-connected fill to check the library's against.
std::vector<uint8_t> reference_fill(int w, int h, int x0, int y0, uint8_t border) {
  std::vector<uint8_t> in(static_cast<size_t>(w) * h, 0);
  if (px(x0, y0) == border) return in;
  std::deque<std::array<int, 2>> q{{x0, y0}};
  in[static_cast<size_t>(y0) * w + x0] = 1;
  while (!q.empty()) {
    const auto [x, y] = q.front();
    q.pop_front();
    const int nb[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
    for (const auto& n : nb) {
      if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h) continue;
      uint8_t& seen = in[static_cast<size_t>(n[1]) * w + n[0]];
      if (seen || px(n[0], n[1]) == border) continue;
      seen = 1;
      q.push_back({n[0], n[1]});
    }
  }
  return in;
}

TEST_F(GraphicsTest, FloodFillStopsAtTheBorderAndSurroundsHoles) {
  open_ega();
  graphics::rectangle(100, 50, 300, 150);  // border, colour 15
  graphics::setfillstyle(1, 4);
  graphics::bar(150, 80, 170, 100);        // another colour inside: part of the region
  graphics::rectangle(200, 80, 240, 120);  // a hole bounded by the border colour
  graphics::setfillstyle(1, 3);
  graphics::bar(210, 90, 220, 100);  // inside the hole: not reached
  const std::vector<uint8_t> outside = region(0, 0, 639, 49);
  graphics::setfillstyle(1, 2);
  graphics::floodfill(120, 60, 15);
  EXPECT_EQ(px(101, 51), 2);
  EXPECT_EQ(px(299, 149), 2);
  EXPECT_EQ(px(160, 90), 2);   // the other-coloured box was filled over
  EXPECT_EQ(px(260, 100), 2);  // round the hole's right side
  EXPECT_EQ(px(220, 130), 2);  // and below it
  EXPECT_EQ(px(100, 50), 15);  // border kept
  EXPECT_EQ(px(205, 85), 0);   // hole untouched
  EXPECT_EQ(px(215, 95), 3);
  EXPECT_EQ(px(99, 100), 0);
  EXPECT_EQ(px(301, 100), 0);
  EXPECT_EQ(region(0, 0, 639, 49), outside);
}

TEST_F(GraphicsTest, FloodFillDoesNothingOnTheBorderOrOffScreen) {
  open_ega();
  graphics::rectangle(10, 10, 50, 50);
  const std::vector<uint8_t> before = planes();
  const uint64_t drawn = backend.drawn;
  graphics::setfillstyle(1, 4);
  graphics::floodfill(10, 30, 15);
  graphics::floodfill(-1, 30, 15);
  graphics::floodfill(30, 350, 15);
  graphics::floodfill(640, 30, 15);
  EXPECT_EQ(planes(), before);
  EXPECT_EQ(backend.drawn, drawn);
}

// The region is found on the picture as it was: a fill in the colour the region already has,
// or a pattern whose clear bits are colour 0 on a colour-0 region, still covers all of it.
TEST_F(GraphicsTest, FloodFillCoversTheRegionFoundBeforePainting) {
  open_ega();
  graphics::rectangle(20, 20, 200, 120);
  graphics::setfillpattern(kFill3, 2);
  graphics::floodfill(100, 70, 15);
  for (int y = 21; y < 120; ++y)
    for (int x = 21; x < 200; ++x)
      ASSERT_EQ(px(x, y), pattern_bit(kFill3, x, y) ? 2 : 0) << x << "," << y;
  // Now the inside is dots of 2 on 0; solid 2 must reach every pixel, not only the dots'
  // neighbours of one colour.
  graphics::setfillstyle(1, 2);
  graphics::floodfill(21, 21, 15);
  EXPECT_EQ(region(21, 21, 199, 119), std::vector<uint8_t>(179 * 99, 2));
}

TEST_F(GraphicsTest, FloodFillMatchesAPlainFillOnRandomPictures) {
  std::mt19937 rng(7);
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    open_ega();
    for (int i = 0; i < 40; ++i) {
      const int x = static_cast<int>(rng() % 640), y = static_cast<int>(rng() % 350);
      graphics::setcolor(static_cast<int>(rng() % 4) == 0 ? 15 : static_cast<int>(rng() % 15));
      switch (rng() % 3) {
        case 0:
          graphics::line(x, y, static_cast<int>(rng() % 640), static_cast<int>(rng() % 350));
          break;
        case 1:
          graphics::circle(x, y, static_cast<int>(rng() % 120));
          break;
        default:
          graphics::rectangle(x, y, x + static_cast<int>(rng() % 200),
                         y + static_cast<int>(rng() % 100));
      }
    }
    const int sx = static_cast<int>(rng() % 640), sy = static_cast<int>(rng() % 350);
    std::vector<uint8_t> before = region(0, 0, 639, 349);
    const std::vector<uint8_t> in = reference_fill(640, 350, sx, sy, 15);
    graphics::setfillpattern(kHatch2, 13);
    graphics::floodfill(sx, sy, 15);
    int wrong = 0;
    for (int y = 0; y < 350 && wrong < 5; ++y)
      for (int x = 0; x < 640 && wrong < 5; ++x) {
        const size_t i = static_cast<size_t>(y) * 640 + x;
        const uint8_t want = in[i] ? (pattern_bit(kHatch2, x, y) ? 13 : 0) : before[i];
        if (px(x, y) != want) {
          ++wrong;
          ADD_FAILURE() << x << "," << y << " is " << int(px(x, y)) << " not " << int(want);
        }
      }
  }
}

}  // namespace
}  // namespace gfxtest
