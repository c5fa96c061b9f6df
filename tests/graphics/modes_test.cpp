// Opening and closing graphics, the library's own geometry, defaults, the palette calls and
// the folding of colour numbers above 15.

#include <cstring>
#include <set>
#include <vector>

#include "tests/graphics/graphics_fixture.h"

namespace gfxtest {
namespace {

struct ModeCase {
  int16_t driver;
  int16_t mode;
  uint8_t bios;
  int width;
  int height;
  int16_t driver_after;
  int16_t mode_after;
};

TEST_F(GraphicsTest, DriverAndModeChooseBiosModeAndGeometry) {
  const ModeCase cases[] = {
      {9, 2, 0x12, 640, 480, 9, 2}, {9, 0, 0x0E, 640, 200, 9, 0}, {9, 1, 0x10, 640, 350, 9, 1},
      {3, 1, 0x10, 640, 350, 3, 1}, {3, 0, 0x0E, 640, 200, 3, 0}, {0, 0, 0x12, 640, 480, 9, 2},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "driver " << c.driver << " mode " << c.mode);
    int16_t d = c.driver, m = c.mode;
    graphics::initgraph(&d, &m, "");
    EXPECT_EQ(pc::machine().video.mode().bios_mode, c.bios);
    EXPECT_EQ(graphics::getmaxx(), c.width - 1);
    EXPECT_EQ(graphics::getmaxy(), c.height - 1);
    EXPECT_EQ(d, c.driver_after);
    EXPECT_EQ(m, c.mode_after);
    EXPECT_EQ(graphics::graphresult(), 0);
    graphics::closegraph();
    EXPECT_EQ(pc::machine().video.mode().bios_mode, 0x03);
  }
  EXPECT_NE(trace_text().find("mode 0x10"), std::string::npos);
}

TEST_F(GraphicsTest, UnknownDriverOrModeOpensNothing) {
  open(7, 0);
  EXPECT_LT(graphics::graphresult(), 0);
  open(3, 2);
  EXPECT_LT(graphics::graphresult(), 0);
  EXPECT_EQ(pc::machine().video.mode().bios_mode, 0x03);
  EXPECT_EQ(graphics::getmaxx(), -1);
}

TEST_F(GraphicsTest, InitgraphRestoresEveryDefault) {
  open_ega();
  graphics::setcolor(4);
  graphics::setfillstyle(0, 3);
  graphics::setlinestyle(1, 0, 3);
  graphics::settextstyle(0, 0, 4);
  graphics::setwritemode(graphics::XOR_PUT);
  graphics::moveto(100, 100);
  graphics::setpalette(3, 9);
  open_ega();
  EXPECT_EQ(graphics::getcolor(), 15);
  EXPECT_EQ(pc::machine().video.palette(3), 3);
  EXPECT_EQ(graphics::textheight("A"), 8);
  graphics::bar(0, 0, 1, 0);  // solid fill in 15
  EXPECT_EQ(px(0, 0), 15);
  EXPECT_EQ(px(1, 0), 15);
  graphics::lineto(20, 0);  // from (0, 0), solid, thin, copy mode
  for (int x = 0; x <= 20; ++x) EXPECT_EQ(px(x, 0), 15) << x;
  EXPECT_EQ(px(5, 1), 0);
  graphics::lineto(20, 0);  // a point over itself stays (copy, not xor)
  EXPECT_EQ(px(20, 0), 15);
}

TEST_F(GraphicsTest, CallsWhileClosedDoNothing) {
  open_ega();
  graphics::closegraph();
  const std::vector<uint8_t> before = planes();
  const uint8_t pal1 = pc::machine().video.palette(1);
  graphics::bar(0, 0, 100, 100);
  graphics::putpixel(3, 3, 15);
  graphics::line(0, 0, 50, 50);
  graphics::circle(30, 30, 10);
  graphics::outtextxy(0, 0, "X");
  graphics::floodfill(5, 5, 15);
  graphics::setpalette(1, 4);
  graphics::setbkcolor(6);
  char buf[64] = {};
  graphics::getimage(0, 0, 7, 7, buf);
  graphics::putimage(0, 0, buf, 0);
  EXPECT_EQ(planes(), before);
  EXPECT_EQ(pc::machine().video.palette(1), pal1);
  EXPECT_EQ(graphics::getpixel(3, 3), 0u);
  EXPECT_EQ(backend.drawn, 0u);
}

TEST_F(GraphicsTest, BackgroundAndPaletteGoThroughThePalettePath) {
  open_ega();
  graphics::setbkcolor(6);
  EXPECT_EQ(pc::machine().video.palette(0), 20);  // brown in the standard set
  graphics::setbkcolor(0);
  EXPECT_EQ(pc::machine().video.palette(0), 0);
  graphics::setpalette(1, 4);
  EXPECT_EQ(pc::machine().video.palette(1), 4);
  graphics::setpalette(9, 0x40 | 9);  // six bits only
  EXPECT_EQ(pc::machine().video.palette(9), 9);
  const std::string t = trace_text();
  for (const char* e : {"palette 0 20", "palette 0 0", "palette 1 4", "palette 9 9"})
    EXPECT_NE(t.find(e), std::string::npos) << e;
  // A pixel of colour 0 now shows what colour 6 shows: brown.
  graphics::setbkcolor(6);
  uint8_t rgb[16][3];
  pc::machine().video.palette_rgb(rgb);
  EXPECT_EQ(std::memcmp(rgb[0], rgb[6], 3), 0);
}

// The blocks hand the fill colours 1..9, 11..15, 16, 17, ... 46; each must show something
// other than 0 and the background 10, and differ from the block before it.
TEST_F(GraphicsTest, ColoursAboveFifteenAvoidTextAndBackgroundAndTheirNeighbours) {
  open_ega();
  std::vector<int> sequence;
  for (int c = 1; c <= 60; ++c)
    if (c != 10) sequence.push_back(c);
  std::vector<uint8_t> shown;
  for (size_t i = 0; i < sequence.size(); ++i) {
    graphics::setfillstyle(1, sequence[i]);
    graphics::bar(static_cast<int>(i), 0, static_cast<int>(i), 0);
    shown.push_back(px(static_cast<int>(i), 0));
  }
  std::set<uint8_t> used;
  for (size_t i = 0; i < shown.size(); ++i) {
    EXPECT_NE(shown[i], 0) << sequence[i];
    EXPECT_NE(shown[i], 10) << sequence[i];
    if (i > 0) {
      EXPECT_NE(shown[i], shown[i - 1]) << sequence[i];
    }
    if (sequence[i] <= 15) {
      EXPECT_EQ(shown[i], sequence[i]);
    }
    used.insert(shown[i]);
  }
  EXPECT_EQ(used.size(), 14u);
  // Every operation that takes a colour folds it the same way.
  for (int c : {16, 23, 46, 100}) {
    graphics::setfillstyle(1, c);
    graphics::bar(0, 5, 0, 5);
    graphics::setcolor(c);
    graphics::line(1, 5, 1, 5);
    graphics::putpixel(2, 5, c);
    EXPECT_EQ(px(1, 5), px(0, 5)) << c;
    EXPECT_EQ(px(2, 5), px(0, 5)) << c;
    EXPECT_EQ(graphics::getcolor(), px(0, 5)) << c;
  }
}

// The race opens the 640x200 mode (80-byte lines) and the kit then switches the card to
// 320x200 (40-byte lines): a pixel at (px, py) shows at (px, 2py).
TEST_F(GraphicsTest, LibraryKeepsItsGeometryWhenTheCardChangesMode) {
  open(graphics::VGA, graphics::VGALO);
  pc::machine().set_mode(0x0D);
  graphics::outtextxy(1, 1, "Z");
  graphics::putpixel(300, 90, 14);
  std::vector<uint8_t> screen(320 * 200);
  pc::machine().video.scanout_indices(screen.data());
  const uint8_t* glyph = pc::kFont8x8[static_cast<uint8_t>('Z')];
  for (int gy = 0; gy < 8; ++gy)
    for (int gx = 0; gx < 8; ++gx) {
      const bool set = glyph[gy] & (0x80 >> gx);
      EXPECT_EQ(screen[(2 * (1 + gy)) * 320 + 1 + gx], set ? 15 : 0) << gx << "," << gy;
      EXPECT_EQ(screen[(2 * (1 + gy) + 1) * 320 + 1 + gx], 0) << gx << "," << gy;
    }
  EXPECT_EQ(screen[180 * 320 + 300], 14);
}

}  // namespace
}  // namespace gfxtest
