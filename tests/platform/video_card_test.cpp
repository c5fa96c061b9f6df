#include "machine/video_card.h"

#include "machine/planar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace pc {
namespace {

TEST(VideoCard, ModeTableGivesEachModesGeometryAndPages) {
  struct Case {
    uint8_t mode;
    bool text;
    int width, height, bytes_per_line;
    uint32_t page_bytes;
    int pages;
  };
  const Case cases[] = {
      {0x03, true, 640, 400, 160, 4096, 8},  {0x0D, false, 320, 200, 40, 8192, 8},
      {0x0E, false, 640, 200, 80, 16384, 4}, {0x10, false, 640, 350, 80, 32768, 2},
      {0x12, false, 640, 480, 80, 65536, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const ModeInfo* m = find_mode(c.mode);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->text, c.text);
    EXPECT_EQ(m->width, c.width);
    EXPECT_EQ(m->height, c.height);
    EXPECT_EQ(m->bytes_per_line, c.bytes_per_line);
    EXPECT_EQ(m->page_bytes, c.page_bytes);
    EXPECT_EQ(m->pages, c.pages);
    // Text modes stay out of these checks: bytes_per_line counts a row of 80 two-byte cells there
    // while height counts scan lines, so 160 * 400 = 64000 would never fit the 4096-byte page.
    if (!c.text) {
      // Every page of the mode fits in the 64 KiB plane.
      EXPECT_LE(uint64_t{m->page_bytes} * m->pages, VideoCard::kPlaneBytes);
      // A page may be larger than its picture but not smaller: mode 0x0D shows 40 * 200 = 8000
      // bytes of 8192, mode 0x10 shows 80 * 350 = 28000 of 32768.
      EXPECT_GE(m->page_bytes, uint32_t(m->bytes_per_line * m->height));
    }
  }
  for (uint8_t unknown : {0x00, 0x04, 0x11, 0x13, 0xFF}) EXPECT_EQ(find_mode(unknown), nullptr);
}

TEST(VideoCard, SetModeClearsMemoryAndRestoresPaletteDacAndStart) {
  VideoCard card;
  ASSERT_TRUE(card.set_mode(0x10));
  card.put_pixel(0, 80, 5, 5, 9);
  card.set_start(32768);
  card.set_palette(3, 40);
  card.set_dac(7, 1, 2, 3);
  card.text()[0] = 0x1F41;

  EXPECT_FALSE(card.set_mode(0x13));
  EXPECT_EQ(card.mode().bios_mode, 0x10) << "an unknown mode changes nothing";
  EXPECT_EQ(card.get_pixel(0, 80, 5, 5), 9);

  ASSERT_TRUE(card.set_mode(0x12));
  EXPECT_EQ(card.get_pixel(0, 80, 5, 5), 0);
  EXPECT_EQ(card.start(), 0u);
  EXPECT_EQ(card.text()[0], 0x0720);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(card.palette(i), kStandardPalette[i]);
  EXPECT_EQ(card.palette(16), 0) << "border";
  EXPECT_EQ(card.dac(7), ega_color_levels(7));
  for (int p = 0; p < 4; ++p) {
    const uint8_t* plane = card.plane(p);
    for (size_t i = 0; i < VideoCard::kPlaneBytes; ++i) ASSERT_EQ(plane[i], 0) << p << " " << i;
  }
}

// A mode set clears every byte written anywhere in the planes, however scattered, and again
// after the planes were cleared once; memory only read stays zero as well.
TEST(VideoCard, SetModeClearsWritesAnywhereInThePlanes) {
  VideoCard card;
  // Offsets run on from plane 0 through all four planes, which must lie back to back: 65536 is
  // byte 0 of plane 1 and 4 * 65536 - 1 is the last byte of plane 3. 4095 and 4096 sit on both
  // sides of a 4 KiB boundary.
  const size_t spots[] = {0, 4095, 4096, 30000, 65535, 65536, 2 * 65536 + 40000, 4 * 65536 - 1};
  for (int round = 0; round < 3; ++round) {
    uint8_t* planes = card.plane(0);
    for (size_t at : spots) planes[at] = uint8_t(0x5A + round);
    EXPECT_EQ(card.plane(3)[65535], 0x5A + round);
    if (round == 2) {
      uint32_t sum = 0;  // reads of pages never written
      // Starts at 8192 in plane 1, whose only write in a round is at its byte 0, so each byte read
      // has to be zero before the mode set as well.
      for (size_t at = 8192; at < 65536; at += 4096) sum += card.plane(1)[at];
      EXPECT_EQ(sum, 0u);
    }
    ASSERT_TRUE(card.set_mode(round == 1 ? 0x12 : 0x10));
    for (int p = 0; p < 4; ++p) {
      const uint8_t* plane = card.plane(p);
      for (size_t i = 0; i < VideoCard::kPlaneBytes; ++i)
        ASSERT_EQ(plane[i], 0) << "round " << round << " plane " << p << " byte " << i;
    }
  }
}

// After a mode set every way of looking at the planes sees them cleared, whichever comes
// first: a plane read, a pixel read, or a scan-out of the shown page.
TEST(VideoCard, EveryLookAfterAModeSetSeesClearedPlanes) {
  // Each look gets a card of its own, because the case under test is the first read after a mode
  // set.
  for (int look = 0; look < 3; ++look) {
    VideoCard card;
    ASSERT_TRUE(card.set_mode(0x12));
    card.put_pixel(0, 80, 9, 9, 13);
    // Mode 0x12 shows 80 * 480 = 38400 bytes of a plane, so these bytes lie outside the picture
    // and a clear limited to the visible part would leave them.
    std::memset(card.plane(2) + 60000, 0xFF, 100);
    ASSERT_TRUE(card.set_mode(0x03));
    ASSERT_TRUE(card.set_mode(0x12));
    const VideoCard& seen = card;
    if (look == 0) {
      EXPECT_EQ(seen.plane(2)[60050], 0);
    } else if (look == 1) {
      EXPECT_EQ(seen.get_pixel(0, 80, 9, 9), 0);
    } else {
      std::vector<uint8_t> px(640 * 480, 0xEE);
      seen.scanout_indices(px.data());
      EXPECT_EQ(px[9 * 640 + 9], 0);
    }
    for (int p = 0; p < 4; ++p)
      for (size_t i = 0; i < VideoCard::kPlaneBytes; ++i)
        ASSERT_EQ(seen.plane(p)[i], 0) << "look " << look << " plane " << p << " byte " << i;
  }
}

// Bits 0 to 2 of an EGA colour add 42 to blue, green and red, and bits 3 to 5 add 21 to the same
// three. So 20 = 16 + 4 gives red 42 and green 21, and 62 lacks only bit 0, which leaves blue at
// 21.
TEST(VideoCard, DefaultDacHoldsTheSixtyFourEgaColours) {
  struct Case {
    uint8_t ega;
    std::array<uint8_t, 3> rgb;
  };
  const Case cases[] = {{0, {0, 0, 0}},     {1, {0, 0, 42}},    {2, {0, 42, 0}},
                        {4, {42, 0, 0}},    {8, {0, 0, 21}},    {16, {0, 21, 0}},
                        {32, {21, 0, 0}},   {20, {42, 21, 0}},  {7, {42, 42, 42}},
                        {56, {21, 21, 21}}, {62, {63, 63, 21}}, {63, {63, 63, 63}}};
  VideoCard card;
  for (const Case& c : cases) {
    EXPECT_EQ(ega_color_levels(c.ega), c.rgb) << int(c.ega);
    EXPECT_EQ(card.dac(c.ega), c.rgb) << int(c.ega);
  }
}

TEST(VideoCard, PaletteRgbFollowsAttributeThenDac) {
  VideoCard card;
  card.set_mode(0x12);
  uint8_t rgb[16][3];
  card.palette_rgb(rgb);
  // Standard colours: brown is EGA 20, yellow 62; 42 -> 170 and 21 -> 85 after rounding.
  EXPECT_EQ(rgb[6][0], 170);
  EXPECT_EQ(rgb[6][1], 85);
  EXPECT_EQ(rgb[6][2], 0);
  EXPECT_EQ(rgb[14][0], 255);
  EXPECT_EQ(rgb[14][2], 85);

  card.set_palette(2, 0x45);  // only six bits exist: register 2 -> DAC 5
  // 0xFF goes past the six-bit range and must come out as full scale, 63. The 32 tells rounding
  // from cutting off, which would give 129, and the 1 tells it from rounding up, which would give
  // 5.
  card.set_dac(5, 0xFF, 32, 1);
  card.palette_rgb(rgb);
  EXPECT_EQ(card.palette(2), 5);
  EXPECT_EQ(rgb[2][0], 255);
  EXPECT_EQ(rgb[2][1], 130);  // 32 * 255 / 63 = 129.5
  EXPECT_EQ(rgb[2][2], 4);    // 4.05
  EXPECT_EQ(rgb[5][0], 255) << "colour 5 shows DAC 5 as well";
}

TEST(VideoCard, PixelLayoutIsMostSignificantBitLeftOnePlanePerColourBit) {
  VideoCard card;
  card.set_mode(0x12);
  card.put_pixel(0, 80, 10, 2, 0b1010);
  const uint32_t off = 2 * 80 + 1;
  EXPECT_EQ(card.plane(0)[off], 0);
  EXPECT_EQ(card.plane(1)[off], 0x20);  // x = 10 is bit 7 - 2 of byte 1
  EXPECT_EQ(card.plane(2)[off], 0);
  EXPECT_EQ(card.plane(3)[off], 0x20);
  card.put_pixel(0, 80, 10, 2, 0b0101);
  EXPECT_EQ(card.plane(1)[off], 0) << "writing a pixel clears the planes it lacks";
  EXPECT_EQ(card.get_pixel(0, 80, 10, 2), 5);
}

TEST(VideoCard, ScanoutShowsThePageAtTheStartAddress) {
  VideoCard card;
  card.set_mode(0x10);
  card.put_pixel(0, 80, 3, 4, 12);
  // Page 1 of mode 0x10 starts at 32768, so this pixel is in memory but not on the screen while
  // the start is 0.
  card.put_pixel(32768, 80, 100, 7, 9);
  std::vector<uint8_t> px(640 * 350);
  card.scanout_indices(px.data());
  EXPECT_EQ(px[4 * 640 + 3], 12);
  EXPECT_EQ(px[7 * 640 + 100], 0);

  card.set_start(32768);
  card.scanout_indices(px.data());
  EXPECT_EQ(px[7 * 640 + 100], 9);
  EXPECT_EQ(px[4 * 640 + 3], 0);
}

TEST(VideoCard, ScanoutUsesTheSetModesGeometryAndWrapsAtTheEndOfMemory) {
  VideoCard card;
  card.set_mode(0x0D);
  // A writer that thinks in 80-byte lines: its line 1 is line 2 of the 40-byte mode.
  card.put_pixel(0, 80, 8, 1, 15);
  std::vector<uint8_t> px(320 * 200);
  card.scanout_indices(px.data());
  EXPECT_EQ(px[2 * 320 + 8], 15);

  // With the start one line before the end, line 1 is read from offset 0.
  card.set_start(VideoCard::kPlaneBytes - 40);
  card.put_pixel(0, 40, 0, 0, 6);
  card.scanout_indices(px.data());
  EXPECT_EQ(px[1 * 320 + 0], 6);
  EXPECT_EQ(px[0], 0);
}

TEST(VideoCard, ArgbScanoutMatchesIndicesThroughThePalette) {
  VideoCard card;
  for (uint8_t mode : {0x03, 0x0D, 0x0E, 0x10, 0x12}) {
    SCOPED_TRACE(mode);
    card.set_mode(mode);
    uint32_t x = 99;
    for (int p = 0; p < 4; ++p) {
      for (size_t i = 0; i < VideoCard::kPlaneBytes; ++i) {
        x = x * 1103515245u + 12345u;
        card.plane(p)[i] = static_cast<uint8_t>(x >> 16);
      }
    }
    for (int i = 0; i < 80 * 25; ++i) card.text()[i] = static_cast<uint16_t>(i * 2654435761u >> 8);
    // Comes after set_mode, which would put the standard palette back. The values pass 63 from i =
    // 9 on, where 66 is kept as 2, and the 16 results all differ.
    for (int i = 0; i < 16; ++i) card.set_palette(i, static_cast<uint8_t>(i * 7 + 3));
    card.set_start(VideoCard::kPlaneBytes - 1000);  // a start that makes lines wrap
    const size_t n = static_cast<size_t>(card.mode().width) * card.mode().height;
    std::vector<uint8_t> idx(n);
    std::vector<uint32_t> argb(n);
    card.scanout_indices(idx.data());
    card.scanout_argb(argb.data());
    uint8_t rgb[16][3];
    card.palette_rgb(rgb);
    for (size_t i = 0; i < n; ++i) {
      const uint8_t* c = rgb[idx[i]];
      const uint32_t want = 0xFF000000u | (uint32_t{c[0]} << 16) | (uint32_t{c[1]} << 8) | c[2];
      ASSERT_EQ(argb[i], want) << "pixel " << i;
    }
  }
}

TEST(VideoCard, TextModeRendersGlyphsInTheirAttributes) {
  VideoCard card;
  card.set_mode(0x03);
  card.text()[1 * 80 + 2] = 0x1E00 | 'A';  // yellow on blue, row 1, column 2
  std::vector<uint8_t> px(640 * 400);
  card.scanout_indices(px.data());
  int lit = 0;
  for (int line = 0; line < 16; ++line) {
    for (int bit = 0; bit < 8; ++bit) {
      const bool on = kFont8x16[0x41][line] & (0x80 >> bit);
      lit += on;
      ASSERT_EQ(px[(16 + line) * 640 + 16 + bit], on ? 14 : 1) << line << " " << bit;
    }
  }
  // An empty glyph would pass the loop above with background everywhere, so some pixels must be
  // lit.
  EXPECT_GT(lit, 10);
  EXPECT_EQ(px[16 * 640 + 15], 0) << "the blank cell beside it";
}

TEST(VideoCard, TeletypeHandlesControlsWrapAndScroll) {
  VideoCard card;
  card.set_mode(0x03);
  // Step by step: the backspace moves back onto b and c overwrites it, the carriage return lets X
  // overwrite a, and the line feed goes down from column 1, where Y lands.
  for (char c : std::string("ab\bc\rX\nY")) card.text_put(c);
  EXPECT_EQ(card.text()[0], 0x0700 | 'X');
  EXPECT_EQ(card.text()[1], 0x0700 | 'c');
  EXPECT_EQ(card.text()[80 + 1], 0x0700 | 'Y') << "a line feed keeps the column";
  EXPECT_EQ(card.cursor_row, 1);
  EXPECT_EQ(card.cursor_col, 2);

  card.set_mode(0x03);
  // The mode set has put the cursor at the top left again. Filling the last column moves it to the
  // next row at once, without waiting for another character.
  for (int i = 0; i < 80; ++i) card.text_put('1');
  EXPECT_EQ(card.cursor_row, 1) << "the 81st column wraps";
  EXPECT_EQ(card.cursor_col, 0);
  // These are 24 line feeds from row 1: the first 23 reach row 24 and the last scrolls once,
  // taking the row of 1s off the top.
  for (int row = 1; row < 25; ++row) card.text_put('\n');
  card.text_put('Z');
  EXPECT_EQ(card.cursor_row, 24);
  EXPECT_EQ(card.text()[0], 0x0720) << "the top line scrolled away";
  EXPECT_EQ(card.text()[24 * 80], 0x0700 | 'Z');
}

TEST(Fonts, PrintableAsciiHasGlyphsAndSpaceIsBlank) {
  auto blank8 = [](int c) {
    for (uint8_t row : kFont8x8[c])
      if (row) return false;
    return true;
  };
  auto blank16 = [](int c) {
    for (uint8_t row : kFont8x16[c])
      if (row) return false;
    return true;
  };
  EXPECT_TRUE(blank8(' '));
  EXPECT_TRUE(blank16(' '));
  for (int c = 0x21; c < 0x7F; ++c) {
    EXPECT_FALSE(blank8(c)) << c;
    EXPECT_FALSE(blank16(c)) << c;
  }
  // Code page positions, not the font's own order: 0xDB is the full block.
  for (uint8_t row : kFont8x8[0xDB]) EXPECT_EQ(row, 0xFF);
  // Each printable character has a glyph of its own, so none was placed by mistake.
  for (int a = 0x21; a < 0x7F; ++a) {
    for (int b = a + 1; b < 0x7F; ++b) {
      EXPECT_NE(std::memcmp(kFont8x16[a], kFont8x16[b], 16), 0) << a << " " << b;
    }
  }
}

// Sixteen colours that differ from one another in every channel, and whose red, green and
// blue differ too: a lookup in the wrong channel's table, or a channel stored in another's
// place, shows at every pixel. Attribute register i points at DAC register i.
void load_distinct_colours(VideoCard& card) {
  for (int i = 0; i < 16; ++i) {
    card.set_palette(i, static_cast<uint8_t>(i));
    card.set_dac(i, static_cast<uint8_t>(4 * i + 1), static_cast<uint8_t>(61 - 4 * i),
                 static_cast<uint8_t>((4 * i + 32) & 63));
  }
}

// The vector paths against a pixel at a time on random planes: every mode's scan-out, with
// its pages and with starts that make the page run past the end of memory (a line across the
// end, the first line across it, a line ending right at it), and the kit's conversion at
// every length and alignment, so that the ends of lines and runs and the lengths the vector
// unit does not cover are held too.
TEST(VideoCard, FastConversionsMatchAPixelAtATimeOnRandomPlanes) {
  VideoCard card;
  uint32_t x = 7;
  auto next = [&x] { return x = x * 1103515245u + 12345u, static_cast<uint8_t>(x >> 16); };
  constexpr uint32_t kEnd = VideoCard::kPlaneBytes;
  for (uint8_t mode : {0x0D, 0x0E, 0x10, 0x12}) {
    card.set_mode(mode);
    load_distinct_colours(card);
    for (int p = 0; p < 4; ++p)
      for (size_t i = 0; i < VideoCard::kPlaneBytes; ++i) card.plane(p)[i] = next();
    uint8_t rgb[16][3];
    card.palette_rgb(rgb);
    const ModeInfo& m = card.mode();
    const uint32_t bpl = static_cast<uint32_t>(m.bytes_per_line);
    std::vector<uint32_t> starts = {4 * bpl + 3, kEnd - 1000, kEnd - 3 * bpl, kEnd - 5,
                                    kEnd - bpl - 5};
    for (int page = 0; page < m.pages; ++page) starts.push_back(page * m.page_bytes);
    for (uint32_t start : starts) {
      SCOPED_TRACE(testing::Message() << "mode " << int{mode} << " start " << start);
      card.set_start(start);
      // One sentinel pixel past the screen's end, which no scan-out may touch.
      const size_t n = static_cast<size_t>(m.width) * m.height;
      std::vector<uint8_t> idx(n + 1, 0xEE);
      std::vector<uint32_t> argb(n + 1, 0xDEADBEEFu), rgba(n + 1, 0xDEADBEEFu);
      card.scanout_indices(idx.data());
      card.scanout_argb(argb.data());
      card.scanout_rgba(reinterpret_cast<uint8_t*>(rgba.data()));
      ASSERT_TRUE(idx[n] == 0xEE && argb[n] == 0xDEADBEEFu && rgba[n] == 0xDEADBEEFu)
          << "nothing past the screen's end";
      for (int y = 0; y < m.height; ++y) {
        for (int px = 0; px < m.width; ++px) {
          const uint8_t want = card.get_pixel(start, m.bytes_per_line, px, y);
          const size_t i = static_cast<size_t>(y) * m.width + px;
          ASSERT_EQ(idx[i], want) << px << "," << y;
          const uint8_t* c = rgb[want];
          ASSERT_EQ(argb[i], 0xFF000000u | (uint32_t{c[0]} << 16) | (uint32_t{c[1]} << 8) | c[2])
              << px << "," << y;
          const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&rgba[i]);
          ASSERT_TRUE(bytes[0] == c[0] && bytes[1] == c[1] && bytes[2] == c[2] && bytes[3] == 255)
              << "R, G, B, A at " << px << "," << y;
        }
      }
    }
  }
  for (size_t at = 0; at < 5; ++at) {
    for (size_t bytes = 0; bytes <= 41; ++bytes) {
      const uint8_t* const planes[4] = {card.plane(0) + at, card.plane(1) + at, card.plane(2) + at,
                                        card.plane(3) + at};
      std::vector<uint8_t> out(8 * bytes + 8, 0xEE);
      planes_to_indices(planes, bytes, out.data());
      for (size_t i = 0; i < 8 * bytes; ++i)
        ASSERT_EQ(out[i], card.get_pixel(static_cast<uint32_t>(at), 80, static_cast<int>(i), 0))
            << "at " << at << " bytes " << bytes << " pixel " << i;
      ASSERT_EQ(out[8 * bytes], 0xEE) << "nothing past the end";
    }
  }
}

// The colour conversion's vector loop against the plain one at every length up to a few of
// its steps and at long ones, from every alignment, through colours that differ in every
// channel: its first and last steps, the bytes after its last whole step and the numbers it
// hands from one step to the next are held, and nothing is written past the end. A build
// without the vector unit skips it, which the page's suite counts as a failure.
TEST(Planar, VectorColoursMatchThePlainLoopAtEveryLength) {
  if (!planar::vectorised()) GTEST_SKIP() << "no vector unit on this processor";
  constexpr size_t kPlane = 8192;
  std::vector<uint8_t> memory(4 * kPlane);
  uint32_t x = 11;
  for (uint8_t& b : memory) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 16);
  uint32_t argb[16];
  for (uint32_t i = 0; i < 16; ++i)
    argb[i] = 0xFF000000u | (16 * i + 1) << 16 | (255 - 16 * i) << 8 | ((16 * i + 128) & 255);
  const planar::ArgbTable table = planar::make_argb_table(argb);
  std::vector<size_t> lengths;
  for (size_t bytes = 0; bytes <= 80; ++bytes) lengths.push_back(bytes);
  for (size_t bytes : {127, 128, 129, 4095, 4096, 4101}) lengths.push_back(bytes);
  for (size_t at = 0; at < 4; ++at) {
    for (size_t bytes : lengths) {
      const uint8_t* const planes[4] = {&memory[at], &memory[kPlane + at], &memory[2 * kPlane + at],
                                        &memory[3 * kPlane + at]};
      std::vector<uint32_t> fast(8 * bytes + 1, 0xDEADBEEFu), plain(8 * bytes);
      planar::to_argb(planes, bytes, table, fast.data());
      planar::to_argb_plain(planes, bytes, table, plain.data());
      const auto differ = std::mismatch(plain.begin(), plain.end(), fast.begin());
      ASSERT_TRUE(differ.first == plain.end())
          << "at " << at << " bytes " << bytes << ": pixel " << (differ.first - plain.begin())
          << " is " << std::hex << *differ.second << ", not " << *differ.first;
      ASSERT_EQ(fast[8 * bytes], 0xDEADBEEFu)
          << "nothing past the end, at " << at << " bytes " << bytes;
    }
  }
}

}  // namespace
}  // namespace pc
