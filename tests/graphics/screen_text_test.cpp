// The words the machine keeps of the current screen: what the graphics library's text and
// the runtime's printf put there, what painting over them and a mode set take away.

#include <string>
#include <vector>

#include "tests/graphics/graphics_fixture.h"

namespace gfxtest {
namespace {

// "x,y text" for each text on the screen, in order.
std::vector<std::string> words() {
  std::vector<std::string> out;
  for (const pc::DrawnText& t : pc::machine().screen_text.texts()) {
    out.push_back(std::to_string(t.x) + "," + std::to_string(t.y) + " " + t.text);
  }
  return out;
}

TEST_F(GraphicsTest, TextsStayUntilPaintedOverWholeOrDrawnOverInPlace) {
  open_ega();
  graphics::outtextxy(10, 10, "first line");
  graphics::outtextxy(10, 300, "Press Enter");
  graphics::outtextxy(10, 10, "drawn over the first");
  EXPECT_EQ(words(),
            (std::vector<std::string>{"10,300 Press Enter", "10,10 drawn over the first"}));

  // A bar that leaves a glyph row or column of the text uncovered leaves the text; one that
  // covers its box whole takes it away. The box is 8 pixels high and 8 a character wide.
  graphics::setfillstyle(1, 0);
  graphics::bar(0, 0, 640, 16);     // row 17 of the text is left
  graphics::bar(10, 300, 96, 307);  // its last column, 97, is left
  EXPECT_EQ(words().size(), 2u);
  graphics::bar(0, 0, 640, 20);
  EXPECT_EQ(words(), (std::vector<std::string>{"10,300 Press Enter"}));
  graphics::bar(10, 300, 97, 307);
  EXPECT_TRUE(words().empty());

  // Scaled text, and text turned upright, cover boxes of their own size and direction.
  graphics::settextstyle(0, graphics::HORIZ_DIR, 3);
  graphics::outtextxy(5, 200, "big");   // 72 x 24
  graphics::settextstyle(0, 1, 1);      // upright, reading upwards
  graphics::outtextxy(600, 100, "up");  // 8 x 16
  graphics::bar(5, 200, 75, 223);
  graphics::bar(600, 100, 607, 114);
  EXPECT_EQ(words(), (std::vector<std::string>{"5,200 big", "600,100 up"}));
  graphics::bar(5, 200, 76, 223);
  graphics::bar(600, 100, 607, 115);
  EXPECT_TRUE(words().empty());

  graphics::outtextxy(0, 0, "");  // draws nothing, says nothing
  EXPECT_TRUE(words().empty());
}

TEST_F(GraphicsTest, AModeSetOrAWholeScreenBarStartsTheScreenAfresh) {
  open_ega();
  pc::machine().screen_text.showed("BOARD2.PCX");
  graphics::outtextxy(100, 330, "caption");
  graphics::setfillstyle(1, 0);
  graphics::bar(0, 0, 100, 100);
  EXPECT_EQ(pc::machine().screen_text.pictures().size(), 1u);
  graphics::bar(0, 0, 639, 349);
  EXPECT_TRUE(pc::machine().screen_text.pictures().empty());
  EXPECT_TRUE(words().empty());

  graphics::outtextxy(100, 200, "caption");
  pc::machine().screen_text.showed("BOARD2.PCX");
  graphics::closegraph();
  EXPECT_TRUE(words().empty());
  EXPECT_TRUE(pc::machine().screen_text.pictures().empty());
}

TEST_F(GraphicsTest, PrintedLinesStandAtTheCursorInTheTextMode) {
  dos::printf("gxOpenLib error: %d\nsecond", -1);
  dos::printf(" and on\n\n");
  EXPECT_EQ(words(),
            (std::vector<std::string>{"0,0 gxOpenLib error: -1", "0,1 second", "6,1  and on"}));
}

}  // namespace
}  // namespace gfxtest
