// The kit on the card: modes, pages, the plain copy to the screen, page-to-page copies and
// palette loads; and its clock, pauses and keyboard watch.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gxkit/gxkit.h"
#include "kit_internal.h"
#include "machine/machine.h"
#include "tests/gxkit/kit_fixture.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/virtual_picture.h"

namespace {

using gx::testing::diagonal;
using gx::testing::Picture;
using pc::machine;

class KitScreen : public pc::testing::MachineTest {
 protected:
  uint8_t screen(int page_base, int bpl, int x, int y) {
    return machine().video.get_pixel(uint32_t(page_base), bpl, x, y);
  }
};

TEST_F(KitScreen, PlainCopyIsClippedToThePictureAndTheScreen) {
  ASSERT_EQ(gx::GXSETDISPLAY(7), 0);
  ASSERT_EQ(gx::GXSETMODE(1), 0);
  Picture pic(7, 30, 20, diagonal);
  // The picture display's call: a rectangle one pixel wider and higher than the picture, at a
  // place that is not byte-aligned, from a corner of the picture that is not either.
  ASSERT_EQ(gx::GXVIRTUALDISPLAY(&pic.vh, 3, 2, 101, 50, 101 + 30, 50 + 20, 0), 0);
  for (int y = 45; y < 75; ++y) {
    for (int x = 95; x < 140; ++x) {
      const bool inside = x >= 101 && x < 101 + 27 && y >= 50 && y < 50 + 18;
      ASSERT_EQ(screen(0, 80, x, y), inside ? diagonal(x - 101 + 3, y - 50 + 2) : 0)
          << x << "," << y;
    }
  }
  // Cut by the screen's right and bottom edges.
  ASSERT_EQ(gx::GXVIRTUALDISPLAY(&pic.vh, 0, 0, 630, 470, 700, 500, 0), 0);
  EXPECT_EQ(screen(0, 80, 639, 479), diagonal(9, 9));
  EXPECT_EQ(screen(0, 80, 629, 470), 0);
  // A smaller rectangle limits the copy.
  ASSERT_EQ(gx::GXVIRTUALDISPLAY(&pic.vh, 0, 0, 0, 0, 4, 0, 0), 0);
  EXPECT_EQ(screen(0, 80, 4, 0), diagonal(4, 0));
  EXPECT_EQ(screen(0, 80, 5, 0), 0);
  EXPECT_EQ(screen(0, 80, 0, 1), 0);
}

TEST_F(KitScreen, WideCopiesAtEveryBitOffset) {
  ASSERT_EQ(gx::GXSETDISPLAY(7), 0);
  ASSERT_EQ(gx::GXSETMODE(1), 0);
  Picture pic(7, 640, 3, diagonal);
  for (int shift = 0; shift < 8; ++shift) {
    for (int from = 0; from < 3; ++from) {
      const int y = shift * 3 + from;
      ASSERT_EQ(gx::GXVIRTUALDISPLAY(&pic.vh, int16_t(from * 3), int16_t(from), int16_t(shift),
                                     int16_t(y), 639, int16_t(y), 0),
                0);
      for (int x = 0; x < 640; ++x) {
        const int source = x - shift + from * 3;
        const uint8_t want = x < shift || source >= 640 ? 0 : diagonal(source, from);
        ASSERT_EQ(screen(0, 80, x, y), want) << "shift " << shift << " from " << from << " x " << x;
      }
    }
  }
}

// Blocks of whole bytes on both sides take the plain byte copy: the block lands where it should
// and the pixels around it stay.
TEST_F(KitScreen, ByteAlignedBlocksLeaveTheirSurroundings) {
  ASSERT_EQ(gx::GXSETDISPLAY(7), 0);
  ASSERT_EQ(gx::GXSETMODE(1), 0);
  Picture back(7, 640, 20, diagonal);
  Picture block(7, 64, 8, [](int x, int y) { return uint8_t((x * 7 + y * 3) % 16); });
  ASSERT_EQ(gx::GXVIRTUALDISPLAY(&back.vh, 0, 0, 0, 0, 639, 19, 0), 0);
  ASSERT_EQ(gx::GXVIRTUALDISPLAY(&block.vh, 8, 2, 16, 5, 16 + 39, 5 + 4, 0), 0);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 640; ++x) {
      const bool inside = x >= 16 && x < 56 && y >= 5 && y < 10;
      const uint8_t want = inside ? uint8_t(((x - 8) * 7 + (y - 3) * 3) % 16) : diagonal(x, y);
      ASSERT_EQ(screen(0, 80, x, y), want) << x << "," << y;
    }
  }
}

// Random blocks of every phase and width, half of them with the picture and the screen in the
// same bit phase, over a full background: each lands from its corner and nothing around moves.
TEST_F(KitScreen, BlocksOfEveryPhaseAndWidthLandWhereTheyShould) {
  ASSERT_EQ(gx::GXSETDISPLAY(7), 0);
  ASSERT_EQ(gx::GXSETMODE(1), 0);
  Picture back(7, 640, 40, diagonal);
  auto source = [](int x, int y) { return uint8_t((x * 5 + y * 11 + x / 7) % 16); };
  Picture pic(7, 400, 30, source);
  uint32_t seed = 99;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return int((seed >> 8) % n);
  };
  std::vector<uint8_t> want(640 * 40);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 640; ++x) want[y * 640 + x] = diagonal(x, y);
  ASSERT_EQ(gx::GXVIRTUALDISPLAY(&back.vh, 0, 0, 0, 0, 639, 39, 0), 0);
  for (int round = 0; round < 300; ++round) {
    // A quarter in whole bytes on both sides, as the effects' cells mostly are.
    const bool bytes = next(4) == 0;
    const int px = bytes ? next(48) * 8 : next(390), py = next(25);
    const int x = bytes || next(2) ? (next(70) * 8 + (px & 7)) : next(600);
    const int y = next(35);
    // Byte widths run past the 32-byte moves of wide rows, so their overlapping last move
    // is seen too.
    const int w = bytes ? 8 * (1 + next(next(2) ? 9 : 48)) : 1 + next(next(2) ? 9 : 80);
    const int h = 1 + next(6);
    ASSERT_EQ(gx::GXVIRTUALDISPLAY(&pic.vh, int16_t(px), int16_t(py), int16_t(x), int16_t(y),
                                   int16_t(x + w - 1), int16_t(y + h - 1), 0),
              0);
    for (int r = 0; r < h && y + r < 40 && py + r < 30; ++r)
      for (int c = 0; c < w && x + c < 640 && px + c < 400; ++c)
        want[(y + r) * 640 + x + c] = source(px + c, py + r);
    for (int yy = 0; yy < 40; ++yy)
      for (int xx = 0; xx < 640; ++xx)
        ASSERT_EQ(screen(0, 80, xx, yy), want[yy * 640 + xx])
            << "round " << round << " block " << w << "x" << h << " from " << px << "," << py
            << " to " << x << "," << y << " at " << xx << "," << yy;
  }
}

// Both bit-span copies against a copy a bit at a time: every source and target phase, spans
// from nothing to past the widest groups they copy at once, and nothing outside the span
// changed.
TEST(KitBits, SpanCopiesReplaceExactlyTheirSpan) {
  uint8_t src[64], dst[64], want[64];
  for (int i = 0; i < 64; ++i) src[i] = uint8_t(i * 37 + 11);
  auto reference = [&](uint32_t from, uint32_t to, uint32_t count) {
    for (int i = 0; i < 64; ++i) dst[i] = want[i] = uint8_t(0xA5 ^ (i * 13));
    for (uint32_t k = 0; k < count; ++k) {
      const bool bit = (src[(from + k) >> 3] >> (7 - ((from + k) & 7))) & 1;
      const uint8_t m = uint8_t(0x80 >> ((to + k) & 7));
      want[(to + k) >> 3] = uint8_t(bit ? want[(to + k) >> 3] | m : want[(to + k) >> 3] & ~m);
    }
  };
  for (uint32_t from = 0; from < 16; ++from) {
    for (uint32_t to = 0; to < 16; ++to) {
      for (uint32_t count = 0; count <= 300; ++count) {
        reference(from, to, count);
        gx::detail::copy_bits(src, from, dst, to, count);
        ASSERT_EQ(0, std::memcmp(dst, want, sizeof dst))
            << "from bit " << from << " to bit " << to << " count " << count;
        if (from != to) continue;
        reference(from, to, count);
        gx::detail::copy_bits_in_phase(src, dst, from, count);
        ASSERT_EQ(0, std::memcmp(dst, want, sizeof dst))
            << "in phase at " << from << " count " << count;
      }
    }
  }
}

TEST_F(KitScreen, CopyCodes) {
  Picture pic(7, 8, 8, diagonal);
  gx::GXHEADER mono;
  ASSERT_EQ(gx::GXCREATEVIRTUAL(0, &mono, 8, 8, 8), 0);
  ASSERT_EQ(gx::GXSETDISPLAY(7), 0);
  EXPECT_EQ(gx::GXVIRTUALDISPLAY(&pic.vh, 0, 0, 0, 0, 7, 7, 0), gx::gxERR_MODE);  // text mode
  machine().set_mode(0x10);
  EXPECT_EQ(gx::GXVIRTUALDISPLAY(&pic.vh, 0, 0, 0, 0, 7, 7, 0), gx::gxERR_MODE);
  machine().set_mode(0x12);
  EXPECT_EQ(gx::GXVIRTUALDISPLAY(&mono, 0, 0, 0, 0, 7, 7, 0), gx::gxERR_TYPE);
  EXPECT_EQ(gx::GXVIRTUALDISPLAY(&pic.vh, 0, 0, 640, 0, 700, 7, 0), gx::gxERR_POSITION);
  EXPECT_EQ(gx::GXVIRTUALDISPLAY(&pic.vh, 0, 0, 0, 480, 7, 500, 0), gx::gxERR_POSITION);
  EXPECT_EQ(gx::GXVIRTUALDISPLAY(&pic.vh, 0, 0, -1, 0, 7, 7, 0), gx::gxERR_POSITION);
  EXPECT_EQ(gx::GXVIRTUALDISPLAY(&pic.vh, 0, 0, 0, 0, 7, 7, 1), gx::gxERR_PAGE);
  EXPECT_EQ(gx::GXVIRTUALDISPLAY(&pic.vh, 8, 0, 0, 0, 7, 7, 0), 0);  // nothing left to copy
  EXPECT_EQ(screen(0, 80, 0, 0), 0);
  gx::GXDESTROYVIRTUAL(&mono);
  EXPECT_EQ(gx::GXVIRTUALDISPLAY(&mono, 0, 0, 0, 0, 7, 7, 0), gx::gxERR_NOTVIRTUAL);
}

TEST_F(KitScreen, ModesPagesAndPageCopies) {
  ASSERT_EQ(gx::GXSETDISPLAY(2), 0);
  EXPECT_EQ(gx::GXSETPAGE(1), gx::gxERR_MODE);  // the screen is still in text mode
  EXPECT_EQ(gx::GXSETMODE(2), gx::gxERR_MODE);
  ASSERT_EQ(gx::GXSETMODE(1), 0);
  EXPECT_EQ(machine().video.mode().bios_mode, 0x0D);
  EXPECT_EQ(gx::GXSETPAGE(8), gx::gxERR_PAGE);
  EXPECT_EQ(gx::GXSETPAGE(-1), gx::gxERR_PAGE);
  ASSERT_EQ(gx::GXSETPAGE(1), 0);
  EXPECT_EQ(machine().video.start(), 8192u);

  Picture pic(2, 320, 16, diagonal);
  ASSERT_EQ(gx::GXVIRTUALDISPLAY(&pic.vh, 0, 0, 0, 0, 319, 15, 1), 0);
  EXPECT_EQ(screen(8192, 40, 100, 10), diagonal(100, 10));
  EXPECT_EQ(screen(0, 40, 100, 10), 0);
  // The strip of one page onto another, and a block moved within a page, not byte-aligned.
  ASSERT_EQ(gx::GXDISPLAYDISPLAY(0, 0, 319, 15, 1, 0, 0, 0), 0);
  EXPECT_EQ(screen(0, 40, 100, 10), diagonal(100, 10));
  ASSERT_EQ(gx::GXDISPLAYDISPLAY(0, 0, 99, 9, 0, 5, 3, 0), 0);
  EXPECT_EQ(screen(0, 40, 5 + 42, 3 + 7), diagonal(42, 7));
  EXPECT_EQ(screen(0, 40, 5 + 99, 3 + 9), diagonal(99, 9));
  EXPECT_EQ(screen(0, 40, 0, 0), diagonal(0, 0));
  EXPECT_EQ(gx::GXDISPLAYDISPLAY(0, 0, 9, 9, 8, 0, 0, 0), gx::gxERR_PAGE);
  EXPECT_EQ(gx::GXDISPLAYDISPLAY(0, 0, 9, 9, 0, 320, 0, 1), gx::gxERR_POSITION);

  // Setting the mode again while in it keeps the screen; text mode forgets the page.
  ASSERT_EQ(gx::GXSETMODE(1), 0);
  EXPECT_EQ(screen(0, 40, 200, 10), diagonal(200, 10));
  ASSERT_EQ(gx::GXSETMODE(0), 0);
  EXPECT_EQ(machine().video.mode().bios_mode, 0x03);
  EXPECT_EQ(gx::GXGETPAGE(), 0);
  const std::string trace = trace_text();
  EXPECT_NE(trace.find("mode 0x0D"), std::string::npos);
  EXPECT_NE(trace.find("page 1"), std::string::npos);
}

TEST_F(KitScreen, PaletteLoads) {
  uint8_t ega[17];
  for (int i = 0; i < 17; ++i) ega[i] = uint8_t(63 - i);
  ASSERT_EQ(gx::GXSETDISPLAY(2), 0);
  ASSERT_EQ(gx::GXSETMODE(1), 0);
  ASSERT_EQ(gx::GXSETDISPLAYPALETTE(ega), 0);
  for (int i = 0; i < 17; ++i) EXPECT_EQ(machine().video.palette(i), 63 - i) << i;
  EXPECT_NE(trace_text().find("palette 16 47"), std::string::npos);

  // 16 VGA colours go to the DAC registers the attribute registers point at.
  uint8_t vga[48];
  for (int i = 0; i < 48; ++i) vga[i] = uint8_t(i);
  ASSERT_EQ(gx::GXSETDISPLAY(7), 0);
  ASSERT_EQ(gx::GXSETMODE(1), 0);
  ASSERT_EQ(gx::GXSETDISPLAYPALETTE(vga), 0);
  EXPECT_EQ(machine().video.palette(6), 20);  // unchanged
  const auto brown = machine().video.dac(20);
  EXPECT_EQ(brown[0], 18);
  EXPECT_EQ(brown[1], 19);
  EXPECT_EQ(brown[2], 20);
  const auto white = machine().video.dac(63);
  EXPECT_EQ(white[0], 45);
}

class KitClock : public gx::testing::KitTest {
 protected:
  static uint64_t ms(double m) { return uint64_t(m * pc::kTimerHz / 1000.0); }
};

TEST_F(KitClock, MillisecondsFollowTheTickCount) {
  // 12:00:00 is tick 786,520; the cycles since the last tick refine the count.
  const int32_t start = gx::GXGETTIME();
  EXPECT_EQ(start, int32_t(786520 * 54.9));
  backend.cycles = 65536 / 2;
  EXPECT_EQ(gx::GXGETTIME(), int32_t((786520 + 0.5) * 54.9));
  backend.cycles = 65536 * 10;
  EXPECT_EQ(gx::GXGETTIME(), int32_t(786530 * 54.9));
}

TEST_F(KitClock, PausesLastTheirTimeAndWatchTheKeyboard) {
  ASSERT_EQ(gx::GXDELAY(80), 0);
  EXPECT_EQ(backend.cycles, (80 * pc::kTimerHz + 999) / 1000);

  // Without the watch, keys typed meanwhile stay for the program.
  backend.cycles = 0;
  backend.timed = {{ms(10), 0x1C0D}};
  ASSERT_EQ(gx::GXDELAY(50), 0);
  EXPECT_EQ(machine().keyboard.size(), 1);
  machine().keyboard.clear();

  // With it, they are read and dropped, and Esc ends the pause at once.
  gx::GXKEYCHECK(1);
  backend.cycles = 0;
  backend.timed = {{ms(10), 0x1C0D}, {ms(30), 0x011B}};
  EXPECT_EQ(gx::GXDELAY(1000), gx::gxERR_ESCAPE);
  EXPECT_LT(backend.cycles, ms(40));
  EXPECT_TRUE(machine().keyboard.empty());

  // A pause of 0 still looks at the keyboard once.
  machine().type_key(0x011B);
  EXPECT_EQ(gx::GXDELAY(0), gx::gxERR_ESCAPE);
  machine().type_key(0x3920);
  EXPECT_EQ(gx::GXDELAY(0), 0);
  EXPECT_TRUE(machine().keyboard.empty());
}

TEST_F(KitClock, RandomSequenceRepeatsAfterSeeding) {
  gx::GXSETRANDOM(1234);
  int16_t first[8];
  for (int16_t& v : first) v = gx::GXRANDOM();
  gx::GXSETRANDOM(1234);
  bool differs = false;
  for (int16_t v : first) {
    const int16_t again = gx::GXRANDOM();
    EXPECT_EQ(again, v);
    EXPECT_GE(again, 0);
    differs = differs || v != first[0];
  }
  EXPECT_TRUE(differs);
}

}  // namespace
