// Display types derived from PCX headers, the adapter's choice, and palette conversions.
#include <gtest/gtest.h>

#include <cstring>

#include "gxkit/gxkit.h"
#include "tests/gxkit/gxl_fixture.h"

namespace {

using gxtest::MemoryLibrary;

// Puts the left edge at 5 instead of 0, so a width taken from x2 alone comes out wrong: w = 320
// gives x2 = 324, and x2 - x1 + 1 is needed to get 320 back. The result passes by value, so a case
// can't disturb the next one.
gx::PCXHEADER header(int planes, int bits, int hres, int vres, int shres, int svres, int w, int h) {
  gx::PCXHEADER hd;
  hd.manuf = 10;
  hd.hard = 5;
  hd.nplanes = static_cast<uint8_t>(planes);
  hd.bitpx = static_cast<uint8_t>(bits);
  hd.hres = static_cast<uint16_t>(hres);
  hd.vres = static_cast<uint16_t>(vres);
  hd.shres = static_cast<uint16_t>(shres);
  hd.svres = static_cast<uint16_t>(svres);
  hd.x1 = 5;
  hd.x2 = static_cast<uint16_t>(5 + w - 1);
  hd.y2 = static_cast<uint16_t>(h - 1);
  return hd;
}

TEST(DisplayTypes, DerivedFromTheHeader) {
  // One row is a header and the answer expected for it. The last column holds a type number or an
  // error code, because derive_display_type returns both through the same value. In the rows with
  // 75 x 75 the first size matches nothing, which forces the later tries. The rows at the end fail
  // on planes and bits although 640 x 480 itself is a known size.
  struct Case {
    int planes, bits, hres, vres, shres, svres, w, h;
    int16_t type;
  } cases[] = {
      {4, 1, 640, 480, 0, 0, 10, 10, 7},
      {4, 1, 640, 350, 0, 0, 10, 10, 5},
      {4, 1, 320, 200, 0, 0, 10, 10, 2},
      {4, 1, 640, 200, 0, 0, 10, 10, 3},
      {4, 1, 800, 600, 0, 0, 10, 10, 10},
      {3, 1, 640, 350, 0, 0, 10, 10, 5},
      {4, 1, 75, 75, 640, 350, 10, 10, 5},  // the screen size is the second try
      {4, 1, 75, 75, 1, 1, 320, 200, 2},    // the picture's own size the third
      {4, 1, 75, 75, 1, 1, 10, 10, gx::gxERR_TYPE},
      {1, 1, 640, 200, 0, 0, 1, 1, 1},
      {1, 1, 640, 350, 0, 0, 1, 1, 4},
      {1, 1, 640, 480, 0, 0, 1, 1, 6},
      {1, 1, 720, 348, 0, 0, 1, 1, 9},
      {1, 1, 800, 600, 0, 0, 1, 1, 15},
      {1, 2, 320, 200, 0, 0, 1, 1, 0},
      {1, 8, 320, 200, 0, 0, 1, 1, 8},
      {1, 8, 640, 350, 0, 0, 1, 1, 11},
      {1, 8, 640, 400, 0, 0, 1, 1, 16},
      {1, 8, 640, 480, 0, 0, 1, 1, 12},
      {1, 8, 800, 600, 0, 0, 1, 1, 13},
      {1, 8, 1024, 768, 0, 0, 1, 1, 26},
      {2, 1, 640, 480, 0, 0, 1, 1, gx::gxERR_TYPE},
      {4, 8, 640, 480, 0, 0, 1, 1, gx::gxERR_TYPE},
      {0, 1, 640, 480, 0, 0, 1, 1, gx::gxERR_TYPE},
      {255, 1, 640, 480, 0, 0, 1, 1, gx::gxERR_TYPE},
  };
  // The three 75 x 75 rows print the same message, "4x1 75x75", so when one fails tell them apart
  // by the expected type.
  for (const Case& c : cases) {
    EXPECT_EQ(gx::derive_display_type(
                  header(c.planes, c.bits, c.hres, c.vres, c.shres, c.svres, c.w, c.h)),
              c.type)
        << c.planes << "x" << c.bits << " " << c.hres << "x" << c.vres;
  }
}

TEST(DisplayTypes, TableAndAdapter) {
  // Walks the whole table. The pointer check has to be an ASSERT, as the entry is read straight
  // after it.
  for (int16_t t = 0; t < gx::kDisplayTypes; ++t) {
    const gx::DisplayType* d = gx::display_type(t);
    ASSERT_NE(d, nullptr);
    // Names are padded with blanks to a fixed width: "EGA 320x200x16" has 14 characters and takes
    // 6 blanks.
    EXPECT_EQ(std::strlen(d->name), 20u) << t;
    // Having a table entry is not enough to be accepted: types 9 and up are described here, yet
    // the adapter refuses them.
    EXPECT_EQ(gx::GXVERIFYDISPLAYTYPE(t), t <= 8 ? 0 : gx::gxERR_TYPE) << t;
    // Every page of a type fits the card's 64 KiB planes.
    if (d->bitpx == 1) {
      // The last page counts with its visible lines, not its full page size. For type 2 that is
      // 8192 * 7 + 40 * 200 = 65344, just inside 65536.
      EXPECT_LE(d->page_bytes * (d->pages - 1u) + uint32_t(d->bytes_per_line) * d->height, 65536u);
    }
  }
  const gx::DisplayType* ega = gx::display_type(2);
  EXPECT_STREQ(ega->name, "EGA 320x200x16      ");
  EXPECT_EQ(ega->bios_mode, 0x0D);
  EXPECT_EQ(ega->bytes_per_line, 40);
  EXPECT_EQ(ega->pages, 8);
  EXPECT_EQ(ega->page_bytes, 8192u);
  EXPECT_EQ(ega->ptype, 3);
  // The numbers on either side of the table, -1 and 27, give a null entry, and choosing them as
  // the display is an error.
  EXPECT_EQ(gx::display_type(-1), nullptr);
  EXPECT_EQ(gx::display_type(27), nullptr);
  EXPECT_EQ(gx::GXSETDISPLAY(27), gx::gxERR_TYPE);
  EXPECT_EQ(gx::GXSETDISPLAY(-1), gx::gxERR_TYPE);
}

TEST(DisplayTypes, PicturesTheAdapterCannotShowFallBack) {
  // Stays within 4 bits, so the same pattern suits 16 and 256 colours. At (3,5), the pixel read
  // back below, it gives 3 ^ 5 = 6.
  auto px = [](int x, int y) { return static_cast<uint8_t>((x ^ y) & 15); };
  auto big = gxtest::make_pcx(16, 8, px);
  big.header.hres = big.header.shres = 800;  // asks for the super-VGA type 10
  big.header.vres = big.header.svres = 600;
  auto mono = gxtest::make_pcx(
      16, 8, [](int x, int) { return uint8_t(x & 1); }, 1, 1);
  mono.header.hres = 720;  // Hercules
  mono.header.vres = 348;
  auto deep = gxtest::make_pcx(16, 8, px, 1, 8);
  deep.header.hres = 1024;
  deep.header.vres = 768;
  // Two planes of one bit match no display type, so there is nothing to fall back from and the
  // load has to fail.
  auto two = gxtest::make_pcx(16, 8, px, 2, 1);
  MemoryLibrary file("t.gxl", gxtest::library({{"big.pcx", big.bytes()},
                                               {"mono.pcx", mono.bytes()},
                                               {"deep.pcx", deep.bytes()},
                                               {"two.pcx", two.bytes()}}));
  gx::GXLIB lib;
  ASSERT_EQ(gx::GXOPENLIB(1, file.name(), &lib, nullptr, 0), 0);
  // An asked type of -1 leaves the choice to the picture's header. 22 and 99 can't be shown and
  // end at 7 like the header's own type 10, while 5 can be shown and is kept even though the
  // header says otherwise.
  struct Case {
    const char* name;
    int16_t asked;
    int16_t type;
  } cases[] = {
      {"big.pcx", -1, 7}, {"mono.pcx", -1, 6}, {"deep.pcx", -1, 8}, {"two.pcx", -1, gx::gxERR_TYPE},
      {"big.pcx", 22, 7}, {"big.pcx", 99, 7},  {"big.pcx", 5, 5}};
  for (const Case& c : cases) {
    gx::GXHEADER vh;
    EXPECT_EQ(gx::PCXLIBIMAGE(0, &lib, c.name, &vh, c.asked), c.type) << c.name << " " << c.asked;
    // A negative result is an error and leaves no picture, so the header is read and freed just
    // for the successful loads.
    if (c.type >= 0) {
      EXPECT_EQ(gx::virtual_pixel(vh, 3, 5), c.name[0] == 'm' ? 1 : px(3, 5));
      gx::PCXFREEIMAGE(&vh);
    }
  }
  gx::GXCLOSELIB(&lib);
}

TEST(Palette, ConvertedForEachPaletteType) {
  auto pcx = gxtest::make_pcx(4, 4, gxtest::test_pattern);
  // Eight colours are spelled out and the language fills the other eight with zeros. 0x40, 0x80
  // and 0xC0 sit on the steps of a two-bit component; 0x3F, 0x7F and 0xBF lie one below them and
  // show that conversion cuts off instead of rounding.
  const uint8_t colours[16][3] = {{0, 0, 0},          {255, 255, 255},   {0x40, 0x80, 0xC0},
                                  {0xC0, 0x80, 0x40}, {255, 0, 0},       {0, 255, 0},
                                  {0, 0, 255},        {0x3F, 0x7F, 0xBF}};
  std::memset(pcx.header.clrma, 0, 48);
  std::memcpy(pcx.header.clrma, colours, sizeof colours);
  // Copied once the colours are in place, so the version byte is the sole difference from p.pcx.
  auto v3 = pcx;
  v3.header.hard = 3;
  auto deep = gxtest::make_pcx(4, 4, gxtest::test_pattern, 1, 8);
  // The palette follows the picture as one marker byte and 768 colour bytes. The values wrap at
  // 256, so bytes 255 and 767 are both 255.
  deep.trailer.push_back(12);
  for (int i = 0; i < 768; ++i) deep.trailer.push_back(static_cast<uint8_t>(i));
  auto raw = deep;
  raw.trailer[0] = 10;
  auto unmarked = deep;
  unmarked.trailer[0] = 11;
  MemoryLibrary file("pal.gxl", gxtest::library({{"p.pcx", pcx.bytes()},
                                                 {"v3.pcx", v3.bytes()},
                                                 {"deep.pcx", deep.bytes()},
                                                 {"raw.pcx", raw.bytes()},
                                                 {"unmarked.pcx", unmarked.bytes()}}));
  gx::GXLIB lib;
  ASSERT_EQ(gx::GXOPENLIB(1, file.name(), &lib, nullptr, 0), 0);
  uint8_t pal[768];

  // EGA registers: two bits a component, border 0.
  std::memset(pal, 0xEE, sizeof pal);
  ASSERT_EQ(gx::PCXGETLIBPALETTE(2, &lib, "p.pcx", pal), 0);
  // A component's upper bit goes to bits 2 to 0 for red, green and blue, its lower bit to bits 5
  // to 3. 0x40, 0x80, 0xC0 become 1, 2, 3, which is 0x20 + 0x02 + 0x09 = 0x2B.
  const uint8_t ega[8] = {0x00, 0x3F, 0x2B, 0x2E, 0x24, 0x12, 0x09, 0x11};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(pal[i], ega[i]) << i;
  EXPECT_EQ(pal[16], 0);
  EXPECT_EQ(pal[17], 0xEE);  // nothing past the 17 bytes

  // VGA 16 colours: 6-bit components.
  ASSERT_EQ(gx::PCXGETLIBPALETTE(7, &lib, "p.pcx", pal), 0);
  // Three bytes a colour, each shifted right by 2: byte 3 is the red of colour 1, 255 >> 2 = 63,
  // and byte 21 the red of colour 7, 0x3F >> 2 = 0x0F.
  EXPECT_EQ(pal[3], 63);
  EXPECT_EQ(pal[6], 0x10);
  EXPECT_EQ(pal[7], 0x20);
  EXPECT_EQ(pal[8], 0x30);
  EXPECT_EQ(pal[21], 0x0F);

  // CGA: background and palette choice; monochrome writes nothing.
  std::memset(pal, 0xEE, sizeof pal);
  ASSERT_EQ(gx::PCXGETLIBPALETTE(0, &lib, "p.pcx", pal), 0);
  EXPECT_EQ(pal[0], 0);
  EXPECT_EQ(pal[1], 255 >> 5);
  EXPECT_EQ(pal[2], 0xEE);
  ASSERT_EQ(gx::PCXGETLIBPALETTE(1, &lib, "v3.pcx", pal), gx::gxERR_VERSION);
  // Filled again because the type 0 call above left a 0 in the first byte, and the check below
  // needs a value that a write would change.
  std::memset(pal, 0xEE, sizeof pal);
  ASSERT_EQ(gx::PCXGETLIBPALETTE(6, &lib, "p.pcx", pal), 0);
  EXPECT_EQ(pal[0], 0xEE);

  // 256 colours after the marker: 12 scales to 6 bits, 10 keeps the bytes.
  ASSERT_EQ(gx::PCXGETLIBPALETTE(8, &lib, "deep.pcx", pal), 0);
  EXPECT_EQ(pal[0], 0);
  EXPECT_EQ(pal[255], 255 >> 2);
  EXPECT_EQ(pal[767], (767 & 0xFF) >> 2);
  ASSERT_EQ(gx::PCXGETLIBPALETTE(8, &lib, "raw.pcx", pal), 0);
  EXPECT_EQ(pal[255], 255);
  EXPECT_EQ(gx::PCXGETLIBPALETTE(8, &lib, "unmarked.pcx", pal), gx::gxERR_PALETTE);
  EXPECT_EQ(gx::PCXGETLIBPALETTE(8, &lib, "p.pcx", pal), gx::gxERR_PALETTE);  // too short

  // The entry exists, so the error can come from the type number alone. It is gxERR_RANGE here,
  // where GXSETDISPLAY answers gxERR_TYPE for the same numbers.
  EXPECT_EQ(gx::PCXGETLIBPALETTE(27, &lib, "p.pcx", pal), gx::gxERR_RANGE);
  EXPECT_EQ(gx::PCXGETLIBPALETTE(-1, &lib, "p.pcx", pal), gx::gxERR_RANGE);
  EXPECT_EQ(gx::PCXGETLIBPALETTE(2, &lib, "none.pcx", pal), gx::gxERR_NOTFOUND);
  gx::GXCLOSELIB(&lib);
}

}  // namespace
