// The effects module: its settings and their codes, the cell orders of Weave and Explode,
// the frame every effect shares on the card (clipping, cut cells, tile mode, the shown page),
// the pauses with the keyboard watch, and images with a transparent colour.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "dos/dos.h"
#include "gxkit/effects.h"
#include "gxkit/gxkit.h"
#include "machine/machine.h"
#include "tests/gxkit/kit_fixture.h"
#include "tests/support/virtual_picture.h"

namespace {

using gx::FxStep;
using gx::testing::diagonal;
using gx::testing::Picture;
using pc::machine;

uint64_t ms(double m) {
  return uint64_t(m * pc::kTimerHz / 1000.0);
}

// The length of one pause of `m` ms, as the kit rounds it.
uint64_t pause_cycles(uint64_t m) {
  return (m * pc::kTimerHz + 999) / 1000;
}

class Effects : public gx::testing::KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    settings(gx::fxWEAVE, 8, 8, 0);
    gx::FXSETTILE(0);
  }
  static void settings(int16_t effect, int16_t hg, int16_t vg, int32_t delay) {
    ASSERT_EQ(gx::FXSETEFFECT(effect), 0);
    ASSERT_EQ(gx::FXSETGRAIN(hg, vg, 1), 0);
    ASSERT_EQ(gx::FXSETDELAY(delay), 0);
  }
  static uint8_t screen(int x, int y, uint32_t base = 0, int bpl = 80) {
    return machine().video.get_pixel(base, bpl, x, y);
  }
  static void open(int16_t type) {
    ASSERT_EQ(gx::GXSETDISPLAY(type), 0);
    ASSERT_EQ(gx::GXSETMODE(1), 0);
  }
};

std::vector<FxStep> order(int16_t effect, int16_t variant, int ndx, int ndy) {
  std::vector<FxStep> out;
  EXPECT_EQ(gx::effect_order(effect, variant, ndx, ndy, &out), 0);
  return out;
}

// Steps written as "c,r" for a cell and "|" for a pause.
std::string text(const std::vector<FxStep>& steps) {
  std::string t;
  for (const FxStep& s : steps) {
    if (!t.empty()) t += ' ';
    t += s.pause ? std::string("|") : std::to_string(s.col) + "," + std::to_string(s.row);
  }
  return t;
}

int pauses(const std::vector<FxStep>& steps) {
  int n = 0;
  for (const FxStep& s : steps) n += s.pause;
  return n;
}

struct OrderCase {
  const char* what;
  int16_t effect, variant;
  int ndx, ndy;
  const char* steps;  // "c,r" for a cell, "|" for a pause
};

TEST(EffectOrder, SmallGridsInTheOrderOfEachForm) {
  const OrderCase cases[] = {
      {"Weave 1: even rows from the left, odd rows from the right", gx::fxWEAVE, 1, 3, 3,
       "0,0 0,2 2,1 | 1,0 1,2 1,1 | 2,0 2,2 0,1 |"},
      {"any variant but 2 is the first form", gx::fxWEAVE, 0, 3, 3,
       "0,0 0,2 2,1 | 1,0 1,2 1,1 | 2,0 2,2 0,1 |"},
      {"one cell of 1 x 1 is one step", gx::fxWEAVE, 1, 1, 1, "0,0 |"},
      {"Weave 2: even columns from the top, odd ones from the bottom", gx::fxWEAVE, 2, 3, 2,
       "0,0 2,0 1,1 | 0,1 2,1 1,0 |"},
      // hx = 3, hy = 2: three steps, the column bands first in each.
      {"Explode 1 widens the middle cross", gx::fxEXPLODE, 1, 5, 3,
       "2,0 2,1 2,2 3,0 3,1 3,2 0,1 1,1 2,1 3,1 4,1 0,2 1,2 2,2 3,2 4,2 | "
       "1,0 1,1 1,2 4,0 4,1 4,2 0,0 1,0 2,0 3,0 4,0 | "
       "0,0 0,1 0,2 |"},
      // hx = 3, hy = 2: the corners, then distance 1, then only the middle column, no pause.
      {"Explode 2 grows a square from each corner", gx::fxEXPLODE, 2, 5, 3,
       "0,0 0,2 4,0 4,2 | "
       "1,0 1,2 3,0 3,2 1,1 1,1 3,1 3,1 0,1 4,1 0,1 4,1 | "
       "2,0 2,2 2,0 2,2 2,1 2,1 2,1 2,1"},
  };
  for (const OrderCase& c : cases) {
    EXPECT_EQ(text(order(c.effect, c.variant, c.ndx, c.ndy)), c.steps) << c.what;
  }
}

TEST(EffectOrder, StepsOfTheBooksOwnGrids) {
  // The opening picture: 80 steps of 60 cells.
  const auto opening = order(gx::fxWEAVE, 1, 80, 60);
  EXPECT_EQ(pauses(opening), 80);
  EXPECT_EQ(opening.size(), 80u * 61u);
  // The puzzle's first piece, 54 x 51 cells of one pixel: 27 steps.
  EXPECT_EQ(pauses(order(gx::fxEXPLODE, 1, 54, 51)), 27);
  // More rows than columns: every step of Explode 2 has its pause.
  EXPECT_EQ(pauses(order(gx::fxEXPLODE, 2, 41, 51)), 26);
}

TEST(EffectOrder, EveryCellIsCoveredByBothFormsOfBothEffects) {
  for (int16_t effect : {gx::fxWEAVE, gx::fxEXPLODE}) {
    for (int16_t variant : {1, 2}) {
      for (auto [ndx, ndy] : {std::pair{1, 1}, {2, 7}, {7, 2}, {54, 51}, {41, 51}, {80, 60}}) {
        std::vector<bool> seen(size_t(ndx * ndy), false);
        for (const FxStep& s : order(effect, variant, ndx, ndy)) {
          if (s.pause) continue;
          ASSERT_TRUE(s.col >= 0 && s.col < ndx && s.row >= 0 && s.row < ndy);
          seen[size_t(s.row * ndx + s.col)] = true;
        }
        for (bool b : seen) ASSERT_TRUE(b) << effect << " " << variant << " " << ndx << "x" << ndy;
      }
    }
  }
}

TEST(EffectOrder, TheTwelveNamesAndTheTenEffectsThisKitRefuses) {
  EXPECT_STREQ(gx::effect_name(0), "Blind Effect        ");
  EXPECT_STREQ(gx::effect_name(4), "Explode Effect      ");
  EXPECT_STREQ(gx::effect_name(10), "Weave Effect        ");
  EXPECT_STREQ(gx::effect_name(11), "Wipe Effect         ");
  for (int16_t e = 0; e < gx::kEffects; ++e) EXPECT_EQ(std::strlen(gx::effect_name(e)), 20u);
  EXPECT_EQ(gx::effect_name(-1), nullptr);
  EXPECT_EQ(gx::effect_name(12), nullptr);
  std::vector<FxStep> out;
  for (int16_t e = 0; e < gx::kEffects; ++e) {
    const bool built = e == gx::fxWEAVE || e == gx::fxEXPLODE;
    EXPECT_EQ(gx::effect_built(e), built) << e;
    EXPECT_EQ(gx::effect_order(e, 1, 3, 3, &out), built ? 0 : gx::fxERR_NOEFFECT) << e;
  }
}

TEST_F(Effects, SettingCodesAndRanges) {
  EXPECT_EQ(gx::FXSETEFFECT(gx::fxEXPLODE), 0);
  EXPECT_EQ(gx::FXSETEFFECT(12), gx::fxERR_EFFECT);
  EXPECT_EQ(gx::FXSETEFFECT(-1), gx::fxERR_EFFECT);
  EXPECT_EQ(gx::fx_settings().effect, gx::fxEXPLODE);

  EXPECT_EQ(gx::FXSETGRAIN(1024, 1, 1024), 0);
  for (auto [h, v, s] : {std::tuple{0, 1, 1}, {1, 1025, 1}, {1, 1, 0}, {-5, 3, 3}}) {
    EXPECT_EQ(gx::FXSETGRAIN(int16_t(h), int16_t(v), int16_t(s)), gx::fxERR_GRAIN);
  }
  EXPECT_EQ(gx::fx_settings().hgrain, 1024);  // nothing changed by a refused call
  EXPECT_EQ(gx::fx_settings().vgrain, 1);
  EXPECT_EQ(gx::fx_settings().sgrain, 1024);

  EXPECT_EQ(gx::FXSETDELAY(5000), 0);
  EXPECT_EQ(gx::FXSETDELAY(5001), gx::fxERR_DELAY);
  EXPECT_EQ(gx::FXSETDELAY(-1), gx::fxERR_DELAY);
  EXPECT_EQ(gx::fx_settings().delay_ms, 5000);
  EXPECT_EQ(gx::FXSETDELAY(0), 0);

  EXPECT_EQ(gx::FXSETTILE(7), 0);
  EXPECT_EQ(gx::fx_settings().tile, 1);
  EXPECT_EQ(gx::FXSETTILE(0), 0);
  EXPECT_EQ(gx::fx_settings().tile, 0);
  EXPECT_EQ(gx::GXKEYCHECK(-3), 0);
  EXPECT_TRUE(gx::key_check());
}

// Every effect on the card twice: with the screen watched while it runs, when each cell is
// drawn as it comes, and unwatched, when the cells are held until the effect ends.
class EffectsOnCard : public Effects, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    Effects::SetUp();
    backend.watching = GetParam();
  }
};

INSTANTIATE_TEST_SUITE_P(Screen, EffectsOnCard, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Watched" : "Unwatched";
                         });

TEST_P(EffectsOnCard, TheWholePictureAppearsAndTheExtraColumnTakesItsLastPixelColumn) {
  open(7);
  // Width and height multiples of the cell: the rectangle's extra column and row (what the
  // picture display passes) form cells of their own from the picture's last column and row.
  Picture even(7, 16, 8, diagonal);
  ASSERT_EQ(gx::FXVIRTUALDISPLAY(&even.vh, 0, 0, 100, 50, 116, 58, 1), 0);
  for (int y = 50; y <= 57; ++y) {
    for (int x = 100; x <= 115; ++x) ASSERT_EQ(screen(x, y), diagonal(x - 100, y - 50));
    EXPECT_EQ(screen(116, y), diagonal(15, y - 50)) << y;
  }
  for (int x = 100; x <= 115; ++x) EXPECT_EQ(screen(x, 58), diagonal(x - 100, 7)) << x;
  EXPECT_EQ(screen(116, 58), diagonal(15, 7));
  EXPECT_EQ(screen(117, 50), 0);
  EXPECT_EQ(screen(100, 59), 0);

  // Not multiples: the extra column and row are not written at all.
  Picture odd(7, 12, 10, diagonal);
  ASSERT_EQ(gx::FXVIRTUALDISPLAY(&odd.vh, 0, 0, 300, 50, 312, 60, 1), 0);
  for (int y = 50; y <= 59; ++y) {
    for (int x = 300; x <= 311; ++x) ASSERT_EQ(screen(x, y), diagonal(x - 300, y - 50));
    EXPECT_EQ(screen(312, y), 0) << y;
  }
  for (int x = 300; x <= 312; ++x) EXPECT_EQ(screen(x, 60), 0) << x;

  // The cell is first cut to the picture: a picture 6 rows high under 8 x 8 cells has cells
  // 6 rows high, so its height is a multiple again and the extra row is its last one.
  Picture low(7, 12, 6, diagonal);
  ASSERT_EQ(gx::FXVIRTUALDISPLAY(&low.vh, 0, 0, 400, 50, 412, 56, 1), 0);
  for (int x = 400; x <= 411; ++x) EXPECT_EQ(screen(x, 56), diagonal(x - 400, 5)) << x;
  EXPECT_EQ(screen(412, 56), 0);

  // Both forms of both effects leave the same picture; variant 2 of Weave too.
  for (int16_t effect : {gx::fxEXPLODE, gx::fxWEAVE}) {
    for (int16_t variant : {1, 2}) {
      ASSERT_EQ(gx::GXSETMODE(0), 0);
      open(7);
      settings(effect, 3, 2, 0);
      ASSERT_EQ(gx::FXVIRTUALDISPLAY(&odd.vh, 0, 0, 21, 9, 32, 18, variant), 0);
      for (int y = 0; y < 24; ++y) {
        for (int x = 15; x < 40; ++x) {
          const bool in = x >= 21 && x <= 32 && y >= 9 && y <= 18;
          ASSERT_EQ(screen(x, y), in ? diagonal(x - 21, y - 9) : 0) << effect << variant;
        }
      }
    }
  }
}

TEST_P(EffectsOnCard, TheRectangleIsCutToTheScreenAndTheSourceToThePicture) {
  open(7);
  Picture pic(7, 40, 30, diagonal);
  // From (30, 20) of the picture on: only 10 x 10 pixels are left to show.
  ASSERT_EQ(gx::FXVIRTUALDISPLAY(&pic.vh, 30, 20, 0, 0, 63, 63, 1), 0);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      ASSERT_EQ(screen(x, y), x < 10 && y < 10 ? diagonal(30 + x, 20 + y) : 0) << x << "," << y;
    }
  }
  // A rectangle past the screen's corner is cut to it.
  ASSERT_EQ(gx::FXVIRTUALDISPLAY(&pic.vh, 0, 0, 630, 470, 2000, 2000, 2), 0);
  EXPECT_EQ(screen(639, 479), diagonal(9, 9));
  EXPECT_EQ(screen(630, 470), diagonal(0, 0));
  // A screen in another mode than the type's: the first cell copy's code.
  ASSERT_EQ(gx::GXSETDISPLAY(5), 0);
  EXPECT_EQ(gx::FXVIRTUALDISPLAY(&pic.vh, 0, 0, 0, 0, 10, 10, 1), gx::gxERR_MODE);
  gx::GXHEADER forged;
  EXPECT_EQ(gx::FXVIRTUALDISPLAY(&forged, 0, 0, 0, 0, 10, 10, 1), gx::gxERR_NOTVIRTUAL);
}

TEST_P(EffectsOnCard, TheTenOtherEffectsAreRefusedAndDrawNothing) {
  open(7);
  Picture pic(7, 16, 16, diagonal);
  for (int16_t e = 0; e < gx::kEffects; ++e) {
    if (gx::effect_built(e)) continue;
    ASSERT_EQ(gx::FXSETEFFECT(e), 0);
    EXPECT_EQ(gx::FXVIRTUALDISPLAY(&pic.vh, 0, 0, 0, 0, 15, 15, 1), gx::fxERR_NOEFFECT) << e;
  }
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(screen(x, y), 0);
}

TEST_P(EffectsOnCard, TileModeCopiesEveryCellFromTheSourceCorner) {
  open(7);
  Picture pic(7, 5, 3, diagonal);
  ASSERT_EQ(gx::FXSETTILE(1), 0);
  ASSERT_EQ(gx::FXVIRTUALDISPLAY(&pic.vh, 1, 1, 0, 0, 15, 7, 1), 0);
  // Cells of the picture's size, 5 x 3, cut to what lies from (1, 1) on: 4 x 2.
  for (int y = 0; y <= 7; ++y) {
    for (int x = 0; x <= 15; ++x) ASSERT_EQ(screen(x, y), diagonal(1 + x % 4, 1 + y % 2));
  }
  ASSERT_EQ(gx::FXSETTILE(0), 0);
}

TEST_P(EffectsOnCard, CellsGoToTheDisplayPageShownAtTheCall) {
  open(5);  // two pages of 32768 bytes
  ASSERT_EQ(gx::GXSETPAGE(1), 0);
  Picture pic(5, 16, 8, diagonal);
  ASSERT_EQ(gx::FXVIRTUALDISPLAY(&pic.vh, 0, 0, 0, 0, 15, 7, 1), 0);
  EXPECT_EQ(screen(3, 2, 32768), diagonal(3, 2));
  EXPECT_EQ(screen(3, 2, 0), 0);
}

TEST_P(EffectsOnCard, EachStepIsFollowedByItsPause) {
  open(7);
  Picture pic(7, 64, 8, diagonal);  // 8 columns of one row of cells
  settings(gx::fxWEAVE, 8, 8, 80);
  ASSERT_EQ(gx::FXVIRTUALDISPLAY(&pic.vh, 0, 0, 0, 0, 63, 7, 1), 0);
  EXPECT_EQ(backend.cycles, 8 * pause_cycles(80));

  // Explode over 54 x 51 one-pixel cells: 27 pauses.
  backend.cycles = 0;
  Picture piece(7, 54, 51, diagonal);
  settings(gx::fxEXPLODE, 1, 1, 10);
  ASSERT_EQ(gx::FXVIRTUALDISPLAY(&piece.vh, 0, 0, 0, 100, 53, 150, 1), 0);
  EXPECT_EQ(backend.cycles, 27 * pause_cycles(10));
}

TEST_P(EffectsOnCard, EscDuringAPauseEndsTheEffectWithThePictureHalfDrawn) {
  open(7);
  Picture pic(7, 64, 8, diagonal);
  settings(gx::fxWEAVE, 8, 8, 80);
  gx::GXKEYCHECK(1);
  // Steps at 0, 80 and 160 ms; Esc at 200 ms cuts the third pause short.
  backend.timed = {{ms(200), 0x011B}};
  EXPECT_EQ(gx::FXVIRTUALDISPLAY(&pic.vh, 0, 0, 0, 0, 63, 7, 1), gx::gxERR_ESCAPE);
  EXPECT_LT(backend.cycles, ms(210));
  for (int x = 0; x < 64; ++x) {
    EXPECT_EQ(screen(x, 3), x < 24 ? diagonal(x, 3) : 0) << x;
  }
  EXPECT_TRUE(machine().keyboard.empty());
}

// A timer handler that selects another display type in the first pause: the next cell is
// refused for the card's mode, and only the first step stays on the screen.
TEST_P(EffectsOnCard, ATimerHandlerThatChangesTheDisplayStopsTheNextCell) {
  open(7);
  Picture pic(7, 64, 8, diagonal);
  settings(gx::fxWEAVE, 8, 8, 80);
  dos::setvect(0x1C, [] { gx::GXSETDISPLAY(5); });
  EXPECT_EQ(gx::FXVIRTUALDISPLAY(&pic.vh, 0, 0, 0, 0, 63, 7, 1), gx::gxERR_MODE);
  dos::setvect(0x1C, nullptr);
  for (int x = 0; x < 64; ++x) EXPECT_EQ(screen(x, 3), x < 8 ? diagonal(x, 3) : 0) << x;
}

TEST_P(EffectsOnCard, OtherKeysAreReadAndDroppedWhileTheWatchIsOn) {
  open(7);
  Picture pic(7, 64, 8, diagonal);
  settings(gx::fxWEAVE, 8, 8, 80);
  gx::GXKEYCHECK(1);
  backend.timed = {{ms(100), 0x1E61}, {ms(300), 0x1C0D}, {ms(500), 0x4800}};
  EXPECT_EQ(gx::FXVIRTUALDISPLAY(&pic.vh, 0, 0, 0, 0, 63, 7, 1), 0);
  EXPECT_EQ(backend.cycles, 8 * pause_cycles(80));
  EXPECT_TRUE(machine().keyboard.empty());
  EXPECT_EQ(screen(63, 7), diagonal(63, 7));

  // A pause of 0 still looks at the keyboard once per step.
  settings(gx::fxWEAVE, 8, 8, 0);
  machine().type_key(0x011B);
  EXPECT_EQ(gx::FXVIRTUALDISPLAY(&pic.vh, 0, 0, 0, 0, 63, 7, 1), gx::gxERR_ESCAPE);

  // With the watch off the keys stay for the program, and Esc does not stop the effect.
  gx::GXKEYCHECK(0);
  settings(gx::fxWEAVE, 8, 8, 80);
  backend.cycles = 0;
  backend.timed = {{ms(100), 0x011B}};
  EXPECT_EQ(gx::FXVIRTUALDISPLAY(&pic.vh, 0, 0, 0, 0, 63, 7, 1), 0);
  EXPECT_EQ(machine().keyboard.size(), 1);
}

// The screen an effect leaves, drawn cell by cell as it comes or held to its end, is the same
// for random rectangles, sources, grains, forms and tile mode, whole or cut short by an exit
// after some cells.
TEST_F(Effects, HeldCellsLeaveTheScreenOfCellsDrawnAsTheyCome) {
  Picture pic(7, 77, 45, diagonal);
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  for (int round = 0; round < 60; ++round) {
    const int16_t effect = next(2) ? gx::fxWEAVE : gx::fxEXPLODE;
    const int16_t variant = int16_t(1 + next(2));
    const int16_t hg = int16_t(1 + next(12)), vg = int16_t(1 + next(12));
    const int16_t vx = int16_t(next(20)), vy = int16_t(next(12));
    const int16_t x1 = int16_t(next(600)), y1 = int16_t(next(440));
    const int16_t x2 = int16_t(x1 + next(90)), y2 = int16_t(y1 + next(60));
    const bool tile = next(4) == 0;
    const uint64_t exit_after = next(3) == 0 ? 1 + next(40) : 0;
    std::vector<uint8_t> screens[2];
    for (int watched = 0; watched < 2; ++watched) {
      open(7);
      settings(effect, hg, vg, 0);
      gx::FXSETTILE(tile ? 1 : 0);
      backend.watching = watched == 1;
      backend.drawn = 0;
      backend.after_drew = [&] {
        if (exit_after != 0 && backend.drawn == exit_after) throw pc::ProgramExit{1};
      };
      try {
        EXPECT_EQ(gx::FXVIRTUALDISPLAY(&pic.vh, vx, vy, x1, y1, x2, y2, variant), 0);
      } catch (const pc::ProgramExit&) {
        EXPECT_NE(exit_after, 0u);
      }
      backend.after_drew = nullptr;
      screens[watched].resize(640 * 480);
      machine().video.scanout_indices(screens[watched].data());
      ASSERT_EQ(gx::GXSETMODE(0), 0);
    }
    gx::FXSETTILE(0);
    ASSERT_EQ(screens[0], screens[1])
        << "round " << round << ": effect " << effect << " form " << variant << " grain " << hg
        << "x" << vg << " from " << vx << "," << vy << " to " << x1 << "," << y1 << "-" << x2 << ","
        << y2 << (tile ? " tiled" : "") << " exit after " << exit_after;
  }
}

// ---- images with a transparent colour ----------------------------------------------------

uint8_t sprite(int x, int y) {
  return (x + y) % 3 == 0 ? 0 : uint8_t(1 + (x * 7 + y) % 15);  // colour 0 every third pixel
}

uint8_t backdrop(int x, int y) {
  return uint8_t(15 - (x + y) % 4);
}

TEST_F(Effects, ImagesLeaveOutTheirTransparentPixels) {
  open(2);  // 320 x 200, 40 bytes a line, pages of 8192 bytes
  static_assert(sizeof(gx::FXIMAGE) == 144);
  Picture back(2, 320, 200, backdrop);
  ASSERT_EQ(gx::GXVIRTUALDISPLAY(&back.vh, 0, 0, 0, 0, 319, 199, 1), 0);
  Picture pic(2, 25, 45, sprite);
  ASSERT_EQ(gx::FXSETKEYCOLOR(0), 0);
  gx::FXIMAGE image;
  ASSERT_EQ(gx::FXCREATEIMAGE(&image, &pic.vh, 0), 0);
  EXPECT_EQ(image.id, 0xCA02);
  EXPECT_EQ(image.kcolor, 0);
  EXPECT_EQ(image.xormask, &pic.vh);
  // At a place that is not byte-aligned, on page 1.
  ASSERT_EQ(gx::FXPUTIMAGE(&image, 285, 140, 1), 0);
  for (int y = 130; y < 195; ++y) {
    for (int x = 275; x < 320; ++x) {
      const bool in = x >= 285 && x < 310 && y >= 140 && y < 185;
      const uint8_t want =
          in && sprite(x - 285, y - 140) != 0 ? sprite(x - 285, y - 140) : backdrop(x, y);
      ASSERT_EQ(screen(x, y, 8192, 40), want) << x << "," << y;
    }
  }
  EXPECT_EQ(screen(300, 150, 0, 40), 0);  // page 0 untouched
  // Cut by the screen's right edge.
  ASSERT_EQ(gx::FXPUTIMAGE(&image, 310, 0, 1), 0);
  EXPECT_EQ(screen(319, 0, 8192, 40), sprite(9, 0) != 0 ? sprite(9, 0) : backdrop(319, 0));
  EXPECT_EQ(gx::FXPUTIMAGE(&image, 320, 0, 1), gx::gxERR_POSITION);
  EXPECT_EQ(gx::FXPUTIMAGE(&image, 0, 0, 8), gx::gxERR_PAGE);

  ASSERT_EQ(gx::FXDESTROYIMAGE(&image), 0);
  EXPECT_EQ(image.id, 0);
  EXPECT_EQ(gx::FXDESTROYIMAGE(&image), gx::fxERR_NOTIMAGE);
  EXPECT_EQ(gx::FXPUTIMAGE(&image, 0, 0, 1), gx::fxERR_NOTIMAGE);
  gx::FXIMAGE forged;
  forged.id = 0xCA02;
  std::memset(forged.reserved, 0x5A, sizeof forged.reserved);
  EXPECT_EQ(gx::FXPUTIMAGE(&forged, 0, 0, 1), gx::fxERR_NOTIMAGE);
  EXPECT_EQ(gx::FXCREATEIMAGE(&image, nullptr, 0), gx::gxERR_NOTVIRTUAL);
  EXPECT_EQ(gx::FXCREATEIMAGE(&image, &pic.vh, 3), gx::gxERR_MEMKIND);
}

TEST_F(Effects, TheKeyColourIsCutToTheDisplayTypeAndKeptPerImage) {
  open(2);
  ASSERT_EQ(gx::FXSETKEYCOLOR(0x13), 0);
  EXPECT_EQ(gx::FXGETKEYCOLOR(), 3);
  Picture pic(2, 8, 1, [](int x, int) { return uint8_t(x % 4); });
  gx::FXIMAGE image;
  ASSERT_EQ(gx::FXCREATEIMAGE(&image, &pic.vh, 0), 0);
  EXPECT_EQ(image.kcolor, 3);
  ASSERT_EQ(gx::FXSETKEYCOLOR(0), 0);  // too late for the image made
  Picture back(2, 8, 1, [](int, int) { return uint8_t(9); });
  ASSERT_EQ(gx::GXVIRTUALDISPLAY(&back.vh, 0, 0, 0, 0, 7, 0, 0), 0);
  ASSERT_EQ(gx::FXPUTIMAGE(&image, 0, 0, 0), 0);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(screen(x, 0, 0, 40), x % 4 == 3 ? 9 : x % 4) << x;
  // A picture released behind the image's back is not drawn from.
  gx::GXDESTROYVIRTUAL(&pic.vh);
  EXPECT_EQ(gx::FXPUTIMAGE(&image, 0, 0, 0), gx::gxERR_NOTVIRTUAL);
  EXPECT_EQ(gx::FXDESTROYIMAGE(&image), 0);
}

}  // namespace
