// Text in the 8x8 font at every size, and saving and restoring screen areas.

#include <cstring>
#include <random>
#include <vector>

#include "tests/graphics/graphics_fixture.h"

namespace gfxtest {
namespace {

// Every pixel of the cell at (x, y), size n: glyph pixels in `fg`, the rest left as `bg`.
::testing::AssertionResult glyph_at(int x, int y, unsigned char ch, int n, uint8_t fg, uint8_t bg) {
  for (int yy = 0; yy < 8 * n; ++yy)
    for (int xx = 0; xx < 8 * n; ++xx) {
      const bool set = (pc::kFont8x8[ch][yy / n] >> (7 - xx / n)) & 1;
      const uint8_t got = px(x + xx, y + yy);
      if (got != (set ? fg : bg))
        return ::testing::AssertionFailure()
               << "'" << ch << "' size " << n << " pixel " << xx << "," << yy << " is " << int(got);
    }
  return ::testing::AssertionSuccess();
}

TEST_F(GraphicsTest, TextPlacesScaledGlyphsOverWhatLiesBeneath) {
  struct Case {
    int size, x, y;
    const char* text;
  };
  const Case cases[] = {{1, 100, 460 - 300, "Press"},
                        {2, 5, 25, "1+9"},
                        {3, 215, 63, "Tess"},
                        {4, 70, 210, "45"},
                        {10, 0, 0, "W"}};
  for (const Case& c : cases) {
    open_ega();
    graphics::setfillstyle(1, 4);
    graphics::bar(0, 0, 639, 349);
    graphics::setcolor(0);
    graphics::settextstyle(0, 0, c.size);
    graphics::outtextxy(c.x, c.y, c.text);
    for (size_t i = 0; i < std::strlen(c.text); ++i)
      EXPECT_TRUE(glyph_at(c.x + static_cast<int>(i) * 8 * c.size, c.y,
                           static_cast<unsigned char>(c.text[i]), c.size, 0, 4));
    EXPECT_EQ(graphics::textwidth(c.text), static_cast<int>(std::strlen(c.text)) * 8 * c.size);
    EXPECT_EQ(graphics::textheight(c.text), 8 * c.size);
    EXPECT_EQ(px(c.x + static_cast<int>(std::strlen(c.text)) * 8 * c.size, c.y), 4);
  }
}

// Random strings at random sizes, colours and places, some reaching past every edge, over a
// background of every colour: each screen pixel is the glyph's colour where a scaled glyph bit
// covers it and the background elsewhere.
TEST_F(GraphicsTest, TextAtRandomSizesColoursAndPlacesCoversExactlyItsGlyphPixels) {
  open_ega();
  std::mt19937 rng(7);
  std::vector<uint8_t> want(640 * 350);
  for (int y = 0; y < 350; ++y)
    for (int x = 0; x < 640; ++x) {
      want[y * 640 + x] = uint8_t((x / 3 + y) % 16);
      graphics::putpixel(x, y, want[y * 640 + x]);
    }
  for (int round = 0; round < 40; ++round) {
    const int size = 1 + int(rng() % 5);
    const int x = int(rng() % 700) - 40, y = int(rng() % 400) - 40;
    const int color = int(rng() % 16);
    char text[5] = {};
    for (int i = 0; i < 4; ++i) text[i] = char(33 + rng() % 94);
    graphics::setcolor(color);
    graphics::settextstyle(0, 0, size);
    graphics::outtextxy(x, y, text);
    for (int i = 0; i < 4; ++i)
      for (int yy = 0; yy < 8 * size; ++yy)
        for (int xx = 0; xx < 8 * size; ++xx) {
          const int sx = x + i * 8 * size + xx, sy = y + yy;
          const bool set = (pc::kFont8x8[uint8_t(text[i])][yy / size] >> (7 - xx / size)) & 1;
          if (set && sx >= 0 && sx < 640 && sy >= 0 && sy < 350)
            want[sy * 640 + sx] = uint8_t(color);
        }
    ASSERT_TRUE(region(0, 0, 639, 349) == want)
        << "round " << round << " \"" << text << "\" size " << size << " at " << x << "," << y;
  }
}

TEST_F(GraphicsTest, TextClipsPixelByPixel) {
  open_ega();
  graphics::outtextxy(636, 346, "MM");
  graphics::outtextxy(-4, -4, "M");
  // The visible parts are the glyph's pixels; nothing wraps to the next line or the line start.
  for (int yy = 0; yy < 4; ++yy)
    for (int xx = 0; xx < 4; ++xx) {
      const bool set = (pc::kFont8x8[static_cast<uint8_t>('M')][yy] >> (7 - xx)) & 1;
      EXPECT_EQ(px(636 + xx, 346 + yy), set ? 15 : 0);
      const bool set2 = (pc::kFont8x8[static_cast<uint8_t>('M')][yy + 4] >> (3 - xx)) & 1;
      EXPECT_EQ(px(xx, yy), set2 ? 15 : 0);
    }
  for (int k = 0; k < 4; ++k)
    for (size_t i = 350 * 80; i < pc::VideoCard::kPlaneBytes; ++i)
      ASSERT_EQ(pc::machine().video.plane(k)[i], 0) << i;
  EXPECT_TRUE(region(0, 347, 10, 349) == std::vector<uint8_t>(33, 0));
}

TEST_F(GraphicsTest, VerticalTextIsTurnedAnticlockwiseAndReadsUpwards) {
  open_ega();
  graphics::settextstyle(0, 1, 1);
  graphics::outtextxy(50, 50, "AB");
  for (int i = 0; i < 2; ++i) {
    const unsigned char ch = "AB"[i];
    const int top = 50 + (1 - i) * 8;  // first character lowest
    for (int gy = 0; gy < 8; ++gy)
      for (int gx = 0; gx < 8; ++gx) {
        const bool set = (pc::kFont8x8[ch][gy] >> (7 - gx)) & 1;
        EXPECT_EQ(px(50 + gy, top + 7 - gx), set ? 15 : 0) << ch << " " << gx << "," << gy;
      }
  }
}

void scribble(std::mt19937& rng, int l, int t, int r, int b) {
  for (int y = t; y <= b; ++y)
    for (int x = l; x <= r; ++x) put(x, y, static_cast<uint8_t>(rng() & 15));
}

// The menu saves the 156x81 area under the box, draws the box, and puts the area back.
TEST_F(GraphicsTest, SavedAreaPutBackLeavesThePixelsExactlyAsBefore) {
  std::mt19937 rng(3);
  open_ega();
  scribble(rng, 0, 0, 639, 349);
  const std::vector<uint8_t> before = planes();
  const unsigned size = graphics::imagesize(0, 0, 155, 80);
  ASSERT_GT(size, 0u);
  for (const auto& c : {std::array<int, 2>{27, 14}, {398, 221}, {213, 114}}) {
    std::vector<uint8_t> save(size + 16, 0xEE);
    graphics::getimage(c[0], c[1], c[0] + 155, c[1] + 80, save.data());
    for (size_t i = size; i < save.size(); ++i) ASSERT_EQ(save[i], 0xEE) << "wrote past the size";
    graphics::setlinestyle(0, 0, 3);
    graphics::rectangle(c[0] + 2, c[1] + 2, c[0] + 153, c[1] + 78);
    EXPECT_NE(planes(), before);
    graphics::putimage(c[0], c[1], save.data(), graphics::COPY_PUT);
    EXPECT_EQ(planes(), before);
  }
}

// Random areas, inside the screen and past each of its edges: every pixel of the saved image
// is the screen's there (colour 0 off the screen), and the bits past the width are clear.
TEST_F(GraphicsTest, SavedAreasHoldTheScreensPixels) {
  std::mt19937 rng(11);
  open_ega();
  scribble(rng, 0, 0, 639, 349);
  for (int round = 0; round < 60; ++round) {
    const int w = 1 + int(rng() % 160), h = 1 + int(rng() % 40);
    const int left = int(rng() % 700) - 30, top = int(rng() % 380) - 15;
    std::vector<uint8_t> img(graphics::imagesize(left, top, left + w - 1, top + h - 1));
    graphics::getimage(left, top, left + w - 1, top + h - 1, img.data());
    const int rb = (w + 7) / 8;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < rb * 8; ++x) {
        uint8_t got = 0;
        for (int k = 0; k < 4; ++k)
          got |= uint8_t(((img[4 + (y * 4 + k) * rb + x / 8] >> (7 - x % 8)) & 1) << k);
        const int sx = left + x, sy = top + y;
        const bool on = x < w && sx >= 0 && sx < 640 && sy >= 0 && sy < 350;
        ASSERT_EQ(got, on ? px(sx, sy) : 0)
            << "round " << round << " area " << w << "x" << h << " at " << left << "," << top
            << " pixel " << x << "," << y;
      }
    }
  }
}

TEST_F(GraphicsTest, PutImageCombinesByOperation) {
  open_ega();
  put(0, 0, 0b0110);
  char img[64];
  graphics::getimage(0, 0, 0, 0, img);
  struct Case {
    int op;
    uint8_t dst, want;
  };
  const Case cases[] = {{graphics::COPY_PUT, 0b1011, 0b0110},
                        {graphics::XOR_PUT, 0b1011, 0b1101},
                        {graphics::OR_PUT, 0b1001, 0b1111},
                        {graphics::AND_PUT, 0b1100, 0b0100},
                        {graphics::NOT_PUT, 0b0000, 0b1001}};
  for (const Case& c : cases) {
    put(10, 10, c.dst);
    graphics::putimage(10, 10, img, c.op);
    EXPECT_EQ(px(10, 10), c.want) << "op " << c.op;
  }
}

TEST_F(GraphicsTest, PutImageClipsAndLargeAreasReportTheDosLimit) {
  std::mt19937 rng(5);
  open_ega();
  scribble(rng, 0, 0, 39, 19);
  std::vector<uint8_t> img(graphics::imagesize(0, 0, 39, 19));
  graphics::getimage(0, 0, 39, 19, img.data());
  const std::vector<uint8_t> src = region(0, 0, 39, 19);
  graphics::putimage(620, 340, img.data(), graphics::COPY_PUT);
  graphics::putimage(-30, 100, img.data(), graphics::COPY_PUT);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) EXPECT_EQ(px(620 + x, 340 + y), src[y * 40 + x]);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(px(x, 100 + y), src[y * 40 + 30 + x]);
  EXPECT_EQ(px(0, 341), 0);  // the right overhang does not wrap to the next line
  for (int k = 0; k < 4; ++k)
    for (size_t i = 350 * 80; i < pc::VideoCard::kPlaneBytes; ++i)
      ASSERT_EQ(pc::machine().video.plane(k)[i], 0) << i;

  EXPECT_EQ(graphics::imagesize(0, 0, 639, 479), 0xFFFFu);
  EXPECT_EQ(graphics::imagesize(155, 80, 0, 0), graphics::imagesize(0, 0, 155, 80));
  std::vector<uint8_t> small(16, 0xAB);
  graphics::getimage(0, 0, 639, 479, small.data());  // too large for one block: refused
  EXPECT_EQ(small, std::vector<uint8_t>(16, 0xAB));
}

}  // namespace
}  // namespace gfxtest
