// The midpoint polygons seen through the whole program: menu position 6, no board, visited
// twice in one run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "machine/video_card.h"
#include "tests/demos/demo_support.h"

namespace {

using scenario::Snapshot;

struct P {
  int x, y;
};
using Nine = std::vector<P>;

// Opening key, six steps right and Enter, twelve screens; Enter again (the highlight stays on
// tile 6), twelve more screens; Esc in the menu.
std::string visit_twice() {
  std::string k = "space right right right right right right enter";
  for (int i = 0; i < 12; i++) k += " a";
  k += " enter";
  for (int i = 0; i < 12; i++) k += " b";
  return k + " esc";
}
constexpr size_t kFirstVisit = 8;
constexpr size_t kSecondVisit = 21;

const Nine kScreen1Vertices = {{153, 260}, {445, 71}, {309, 96}, {406, 119}, {465, 116},
                               {400, 100}, {521, 56}, {406, 82}, {173, 93}};
const Nine kScreen1Discs = {{299, 166}, {377, 83}, {358, 107}, {435, 117}, {432, 108},
                            {461, 78},  {464, 69}, {290, 88},  {163, 177}};
const Nine kScreen2Discs = {{338, 124}, {367, 95}, {397, 112}, {434, 113}, {447, 93},
                            {462, 74},  {377, 78}, {226, 132}, {231, 171}};
const Nine kScreen12Vertices = {{412, 95},  {378, 99},  {333, 111}, {305, 124}, {309, 127},
                                {339, 121}, {376, 113}, {406, 105}, {421, 99}};
const Nine kScreen12Discs = {{395, 97},  {355, 105}, {319, 118}, {307, 125}, {324, 124},
                             {358, 117}, {391, 109}, {413, 102}, {416, 97}};

// Vertex i: a corner drawn over (red, or a disc or a later number on it) and its number in
// black above and left of it. Later sides, numbers and discs may cross a number, so a set
// glyph pixel may be red or green, but never the white of the background.
void expect_vertices(const Snapshot& s, const Nine& v) {
  for (size_t i = 0; i < v.size(); i++) {
    SCOPED_TRACE("vertex " + std::to_string(i + 1));
    uint8_t corner = s.at(v[i].x, v[i].y);
    EXPECT_NE(corner, 15) << "corner not drawn";
    const uint8_t* glyph = pc::kFont8x8[static_cast<uint8_t>('1' + i)];
    int set = 0, black = 0;
    for (int r = 0; r < 8; r++) {
      for (int c = 0; c < 8; c++) {
        if (!((glyph[r] >> (7 - c)) & 1)) continue;
        uint8_t got = s.at(v[i].x - 10 + c, v[i].y - 10 + r);
        set++;
        black += got == 0;
        EXPECT_NE(got, 15) << "number pixel (" << v[i].x - 10 + c << ", " << v[i].y - 10 + r
                           << ") is background";
      }
    }
    EXPECT_GT(black, 0) << "number missing (" << set << " pixels)";
  }
}

// Disc i: a filled green circle of radius 5 around its centre, symmetric in both directions.
// Where two discs touch, only the centre is looked at.
void expect_discs(const Snapshot& s, const Nine& d) {
  for (size_t i = 0; i < d.size(); i++) {
    SCOPED_TRACE("disc " + std::to_string(i + 1));
    int x = d[i].x, y = d[i].y;
    EXPECT_EQ(s.at(x, y), 2);
    bool alone = true;
    for (size_t j = 0; j < d.size(); j++)
      if (j != i && std::abs(d[j].x - x) <= 12 && std::abs(d[j].y - y) <= 9) alone = false;
    if (!alone) continue;
    EXPECT_TRUE(scenario::has_rect(s, {x - 5, y, x + 5, y}, 2));
    EXPECT_NE(s.at(x - 6, y), 2);
    EXPECT_NE(s.at(x + 6, y), 2);
    int up = 0, down = 0;
    while (s.at(x, y - up - 1) == 2) up++;
    while (s.at(x, y + down + 1) == 2) down++;
    EXPECT_EQ(up, down) << "disc not centred on its row";
    EXPECT_GE(up, 2);
  }
}

void expect_frame(const Snapshot& s, const std::string& caption) {
  EXPECT_TRUE(scenario::has_rect(s, {10, 10, 630, 10}, 4));
  EXPECT_TRUE(scenario::has_rect(s, {10, 10, 10, 339}, 4));
  EXPECT_TRUE(scenario::has_rect(s, {630, 10, 630, 339}, 4));
  EXPECT_TRUE(scenario::has_rect(s, {0, 0, 639, 9}, 15));
  EXPECT_TRUE(demotest::text_at(s, 15, 20, caption, 1, 4, 15));
  EXPECT_TRUE(demotest::text_at(s, 15, 340, "Press Enter", 1, 0, -1));
}

class Midpoint : public demotest::BookRun<Midpoint> {
 public:
  static std::string keys() { return visit_twice(); }

 protected:
  static std::vector<const Snapshot*> visit(size_t first) { return shots(first, 12, 0x10); }
};

TEST_F(Midpoint, FirstVisitShowsTheTablePolygonAndItsMidpoints) {
  auto shots = visit(kFirstVisit);
  ASSERT_EQ(shots.size(), 12u);
  {
    SCOPED_TRACE("screen 1");
    expect_frame(*shots[0], "Start with a Polygon whose Vertices are Random");
    expect_vertices(*shots[0], kScreen1Vertices);
    expect_discs(*shots[0], kScreen1Discs);
  }
  {
    SCOPED_TRACE("screen 2");
    expect_frame(*shots[1], "Replace it by the Polygon formed from the midpoints of its sides");
    expect_vertices(*shots[1], kScreen1Discs);
    expect_discs(*shots[1], kScreen2Discs);
  }
  {
    SCOPED_TRACE("screen 12");
    expect_frame(*shots[11], "Eventually an ellipse-like convex figure almost always emerges");
    expect_vertices(*shots[11], kScreen12Vertices);
    expect_discs(*shots[11], kScreen12Discs);
  }
}

TEST_F(Midpoint, SecondVisitGoesOnFromTheLastPolygon) {
  auto shots = visit(kSecondVisit);
  ASSERT_EQ(shots.size(), 12u);
  expect_frame(*shots[0], "Start with a Polygon whose Vertices are Random");
  expect_vertices(*shots[0], kScreen12Discs);
  // Still shrinking: every later screen lies inside the one before.
  auto red = [](const Snapshot& s) { return demotest::extent(s, 4, {11, 30, 629, 339}); };
  auto first = red(*shots[0]), last = red(*shots[11]);
  EXPECT_GT(last[0], first[0]);
  EXPECT_LT(last[2], first[2]);
}

}  // namespace
