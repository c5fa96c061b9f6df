// Decoding library entries into virtual pictures: clipping, plane lines, runs, planes,
// the shared buffer's refills, and making pictures from entries.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gxkit/gxkit.h"
#include "tests/gxkit/gxl_fixture.h"

namespace {

using gxtest::Entry;
using gxtest::MemoryLibrary;

// Keeps a library open for one test. Declare it after the MemoryLibrary it reads, so that the
// library is closed before the file goes away.
struct Open {
  gx::GXLIB lib;
  // EXPECT is used because gtest's ASSERT macros return from the function, which a constructor
  // does not allow. The shared buffer is unset here, so a test that wants one must call
  // GXSETBUFFER after making its Open.
  explicit Open(const MemoryLibrary& file) {
    EXPECT_EQ(gx::GXOPENLIB(1, file.name(), &lib, nullptr, 0), 0);
    gx::GXSETBUFFER(nullptr, 0);
  }
  ~Open() { gx::GXCLOSELIB(&lib); }
};

// Owns a virtual picture and destroys it at the end of the scope. Pass it by reference: a copy
// would destroy the same picture a second time.
struct Virtual {
  gx::GXHEADER vh;
  Virtual(int16_t type, int w, int h) {
    EXPECT_EQ(gx::GXCREATEVIRTUAL(0, &vh, type, static_cast<int16_t>(w), static_cast<int16_t>(h)),
              0);
  }
  ~Virtual() { gx::GXDESTROYVIRTUAL(&vh); }
  void fill(uint8_t byte) {
    // y2 is the last row, so y2 + 1 rows are filled, padding included: a 21 x 12 picture of type 7
    // has 4 bytes x 4 planes x 12 rows = 192 bytes.
    std::memset(vh.vptr, byte, size_t{vh.bplin} * vh.nplanes * (vh.y2 + 1u));
  }
};

// First pixel that differs from `expected` at (x0 + x, y0 + y), as "x,y: got g want w".
std::string first_difference(const gx::GXHEADER& vh, int x0, int y0, int w, int h,
                             const gxtest::PixelFn& expected) {
  // `expected` gets coordinates counted from the picture's own corner, while the virtual picture
  // is read at x0, y0 further on. An empty string means no difference, so a failed EXPECT_EQ
  // against "" prints the offending pixel.
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int got = gx::virtual_pixel(vh, x0 + x, y0 + y);
      const int want = expected(x, y);
      if (got != want) {
        return std::to_string(x0 + x) + "," + std::to_string(y0 + y) + ": got " +
               std::to_string(got) + " want " + std::to_string(want);
      }
    }
  }
  return "";
}

TEST(Decode, PicturesLandPixelForPixel) {
  // Widths that end inside a byte, padded plane lines, and runs that go on across plane
  // lines and rows.
  struct Case {
    // With 13 pixels and bplin 4, the pixels take 2 bytes and the other 2 of each stored plane
    // line are padding. The decoder must read past them without drawing, or every later line would
    // be shifted.
    int w, h, bplin;
    bool cross;
  } cases[] = {{37, 23, 0, false}, {37, 23, 0, true}, {64, 9, 0, true},
               {13, 5, 4, true},   {1, 1, 0, false},  {320, 200, 0, true}};
  for (const Case& c : cases) {
    const auto pcx = gxtest::make_pcx(c.w, c.h, gxtest::test_pattern, 4, 1, c.bplin, c.cross);
    MemoryLibrary file("d.gxl", gxtest::library({{"p.pcx", pcx.bytes()}}));
    Open open(file);
    Virtual v(7, c.w, c.h);
    ASSERT_EQ(gx::PCXLIBVIRTUAL(&open.lib, "p.pcx", &v.vh, 0, 0), 0) << c.w;
    EXPECT_EQ(first_difference(v.vh, 0, 0, c.w, c.h, gxtest::test_pattern), "")
        << c.w << "x" << c.h << " bplin " << c.bplin << " cross " << c.cross;
  }
}

TEST(Decode, ClippedToTheVirtualPictureKeepingItsOtherBits) {
  const auto pcx = gxtest::make_pcx(40, 30, gxtest::test_pattern);
  MemoryLibrary file("c.gxl", gxtest::library({{"p.pcx", pcx.bytes()}}));
  Open open(file);
  Virtual v(7, 21, 12);  // plane lines of 4 bytes; the picture is cut after 13 pixels at x 8
  v.fill(0xFF);
  // x 8 is the start of byte 1, and 21 - 8 = 13 pixels by 12 - 2 = 10 rows remain. The 13 pixels
  // take all of byte 1 and the top five bits of byte 2, which leaves the low three bits (0x07) and
  // byte 3 as they were.
  ASSERT_EQ(gx::PCXLIBVIRTUAL(&open.lib, "p.pcx", &v.vh, 8, 2), 0);
  EXPECT_EQ(first_difference(v.vh, 8, 2, 13, 10, gxtest::test_pattern), "");
  for (int y = 0; y < 12; ++y) {
    for (int p = 0; p < 4; ++p) {
      // The planes of a row lie one after another, so plane p of row y starts at line y * 4 + p of
      // the pixel memory.
      const uint8_t* line = v.vh.vptr + (y * 4 + p) * v.vh.bplin;
      if (y < 2) {
        EXPECT_EQ(line[1], 0xFF) << "row above the picture";
      }
      EXPECT_EQ(line[0], 0xFF) << "bytes left of x keep their values";
      EXPECT_EQ(line[2] & 0x07, 0x07) << "bits past the cut in the last byte keep their values";
      EXPECT_EQ(line[3], 0xFF) << "padding";
    }
  }
  // A position outside the picture.
  EXPECT_EQ(gx::PCXLIBVIRTUAL(&open.lib, "p.pcx", &v.vh, 21, 0), gx::gxERR_POSITION);
  // 12 is the first row below the picture, just as 21 above is the first column past it. Column 21
  // still falls in a byte of the plane line, so the limit is the width in pixels and not bplin.
  EXPECT_EQ(gx::PCXLIBVIRTUAL(&open.lib, "p.pcx", &v.vh, 0, 12), gx::gxERR_POSITION);
  EXPECT_EQ(gx::PCXLIBVIRTUAL(&open.lib, "p.pcx", &v.vh, -1, 0), gx::gxERR_POSITION);
}

TEST(Decode, PositionCountsToTheByte) {
  const auto pcx = gxtest::make_pcx(16, 4, gxtest::test_pattern);
  MemoryLibrary file("b.gxl", gxtest::library({{"p.pcx", pcx.bytes()}}));
  Open open(file);
  Virtual v(7, 40, 4);
  v.fill(0);
  // 11 / 8 = 1, so the picture starts at byte 1, which is pixel 8. The low three bits of x are
  // dropped and nothing is shifted, hence the comparison from column 8.
  ASSERT_EQ(gx::PCXLIBVIRTUAL(&open.lib, "p.pcx", &v.vh, 11, 0), 0);
  EXPECT_EQ(first_difference(v.vh, 8, 0, 16, 4, gxtest::test_pattern), "");
}

TEST(Decode, PlanesFewerMoreAndMismatched) {
  // The colours are 0 and 1 only, so a bit left set in planes 1 to 3 would show up as a wrong
  // colour.
  auto one_bit = [](int x, int y) { return static_cast<uint8_t>((x + y) % 3 == 0); };
  const auto mono = gxtest::make_pcx(20, 6, one_bit, 1, 1);
  const auto sixteen = gxtest::make_pcx(20, 6, gxtest::test_pattern, 4, 1);
  const auto three = gxtest::make_pcx(
      20, 6, [](int x, int) { return uint8_t(x & 7); }, 3, 1);
  MemoryLibrary file("p.gxl", gxtest::library({{"mono.pcx", mono.bytes()},
                                               {"sixteen.pcx", sixteen.bytes()},
                                               {"three.pcx", three.bytes()}}));
  Open open(file);
  {
    Virtual v(7, 20, 6);
    v.fill(0xFF);  // the missing planes are cleared, not left
    ASSERT_EQ(gx::PCXLIBVIRTUAL(&open.lib, "mono.pcx", &v.vh, 0, 0), 0);
    EXPECT_EQ(first_difference(v.vh, 0, 0, 20, 6, one_bit), "");
    // This goes over the mono picture without a refill: plane 0 must be replaced, and plane 3 must
    // read 0 for the colours 0 to 7 to match.
    ASSERT_EQ(gx::PCXLIBVIRTUAL(&open.lib, "three.pcx", &v.vh, 0, 0), 0);
    EXPECT_EQ(first_difference(v.vh, 0, 0, 20, 6, [](int x, int) { return uint8_t(x & 7); }), "");
  }
  {
    Virtual v(6, 20, 6);  // one plane
    // A missing plane can be filled with zeros, but surplus planes have nowhere to go, so four
    // planes into one are refused.
    EXPECT_EQ(gx::PCXLIBVIRTUAL(&open.lib, "sixteen.pcx", &v.vh, 0, 0), gx::gxERR_TYPE);
  }
  {
    Virtual v(8, 20, 6);  // 8 bits a pixel
    EXPECT_EQ(gx::PCXLIBVIRTUAL(&open.lib, "mono.pcx", &v.vh, 0, 0), gx::gxERR_TYPE);
  }
  // Headers the kit did not make, or changed behind its back, are refused before any write.
  Virtual v(7, 20, 6);
  // These header copies share the pixel memory of v. Only v destroys it, so the copies must not be
  // passed to GXDESTROYVIRTUAL.
  gx::GXHEADER unmarked = v.vh;
  unmarked.id = 0;
  EXPECT_EQ(gx::PCXLIBVIRTUAL(&open.lib, "mono.pcx", &unmarked, 0, 0), gx::gxERR_NOTVIRTUAL);
  uint8_t elsewhere[16] = {};
  gx::GXHEADER forged = v.vh;
  // The mark is still right here, so the mark alone cannot be what the kit goes by. Decoding into
  // these 16 bytes would overrun them, as the picture needs 4 x 4 x 6 = 96.
  forged.vptr = elsewhere;
  EXPECT_EQ(gx::PCXLIBVIRTUAL(&open.lib, "mono.pcx", &forged, 0, 0), gx::gxERR_NOTVIRTUAL);
  gx::GXHEADER taller = v.vh;
  // Row 500 lies far past the memory made for 6 rows, so clipping to this y2 would not keep the
  // writes inside it.
  taller.y2 = 500;
  EXPECT_EQ(gx::PCXLIBVIRTUAL(&open.lib, "mono.pcx", &taller, 0, 0), gx::gxERR_NOTVIRTUAL);
}

TEST(Decode, ZeroCountRunFillsTheRestOfThePicture) {
  // Only the data is replaced below. The header still announces 10 rows, so the final run has to
  // supply rows 1 to 9, which is 9 x 4 x 2 = 72 bytes.
  auto pcx = gxtest::make_pcx(16, 10, gxtest::test_pattern);
  // Row 0 decoded from literal bytes, then one 0xC0 run of 0xA5 for everything else.
  std::vector<uint8_t> raw = gxtest::plane_lines(16, 1, gxtest::test_pattern, 4, 1, 2);
  pcx.data = gx::pcx_runs(raw, 0);
  // The low six bits of 0xC0 give a count of zero. It stands for a run long enough to fill what is
  // left, not for an empty one.
  pcx.data.push_back(0xC0);
  pcx.data.push_back(0xA5);
  MemoryLibrary file("z.gxl", gxtest::library({{"p.pcx", pcx.bytes()}}));
  Open open(file);
  Virtual v(7, 16, 10);
  ASSERT_EQ(gx::PCXLIBVIRTUAL(&open.lib, "p.pcx", &v.vh, 0, 0), 0);
  EXPECT_EQ(first_difference(v.vh, 0, 0, 16, 1, gxtest::test_pattern), "");
  for (int y = 1; y < 10; ++y) {
    for (int p = 0; p < 4; ++p) {
      EXPECT_EQ(v.vh.vptr[(y * 4 + p) * 2], 0xA5);
      EXPECT_EQ(v.vh.vptr[(y * 4 + p) * 2 + 1], 0xA5);
    }
  }
}

TEST(Decode, SharedBufferRefillsStayInsideTheBuffer) {
  // A busy 640 x 480 picture is many buffers long; the buffer sits between guard bytes.
  auto busy = [](int x, int y) { return static_cast<uint8_t>((x * 7 + y * 3 + x / 9) & 15); };
  const auto pcx = gxtest::make_pcx(640, 480, busy);
  // Makes sure that the test does refill: more than 40960 bytes of data need over 20 fills of the
  // smallest buffer and at least two of the largest.
  ASSERT_GT(pcx.data.size(), 20u * 2048);
  MemoryLibrary file("r.gxl", gxtest::library({{"first.pcx", gxtest::make_pcx(3, 3, busy).bytes()},
                                               {"big.pcx", pcx.bytes()}}));
  for (uint16_t size : {2048, 2049, 24576}) {
    // 32 guard bytes lie on each side of the part handed to the kit, so a write just before or
    // just after it changes a 0x5A.
    std::vector<uint8_t> memory(size + 64, 0x5A);
    gx::GXLIB lib;
    ASSERT_EQ(gx::GXOPENLIB(1, file.name(), &lib, nullptr, 0), 0);
    ASSERT_EQ(gx::GXSETBUFFER(memory.data() + 32, size), 0);
    Virtual v(7, 640, 480);
    ASSERT_EQ(gx::PCXLIBVIRTUAL(&lib, "big.pcx", &v.vh, 0, 0), 0) << size;
    EXPECT_EQ(first_difference(v.vh, 0, 0, 640, 480, busy), "") << size;
    for (int i = 0; i < 32; ++i) {
      EXPECT_EQ(memory[i], 0x5A);
      EXPECT_EQ(memory[32 + size + i], 0x5A);
    }
    gx::GXCLOSELIB(&lib);
  }
  // The last buffer's memory ended with the loop, so it is unset before another test decodes.
  gx::GXSETBUFFER(nullptr, 0);
}

TEST(Decode, LibImageMakesAndFreeReleasesOnce) {
  const auto pcx = gxtest::make_pcx(50, 20, gxtest::test_pattern);
  MemoryLibrary file("i.gxl", gxtest::library({{"p.pcx", pcx.bytes()}}));
  Open open(file);
  gx::GXHEADER vh;
  // On success the result is the picture's type, not 0. Failures give negative codes.
  ASSERT_EQ(gx::PCXLIBIMAGE(0, &open.lib, "p.pcx", &vh, -1), 7);  // 50 x 20 asks for no type
  EXPECT_EQ(vh.id, gx::kVirtualMark);
  EXPECT_EQ(vh.x2, 49);
  EXPECT_EQ(vh.y2, 19);
  // 50 pixels need 7 bytes, and plane lines are rounded up to an even number of bytes.
  EXPECT_EQ(vh.bplin, 8);
  EXPECT_EQ(first_difference(vh, 0, 0, 50, 20, gxtest::test_pattern), "");
  EXPECT_EQ(gx::PCXFREEIMAGE(&vh), 0);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&vh);
  // The freed header is overwritten with 0xFF, the mark included. That is how the second free and
  // the destroy below can tell that there is nothing left to release.
  for (size_t i = 0; i < sizeof vh; ++i) ASSERT_EQ(bytes[i], 0xFF);
  EXPECT_EQ(gx::PCXFREEIMAGE(&vh), gx::gxERR_NOTVIRTUAL);
  EXPECT_EQ(gx::GXDESTROYVIRTUAL(&vh), gx::gxERR_NOTVIRTUAL);

  EXPECT_EQ(gx::PCXLIBIMAGE(0, &open.lib, "p.pcx", &vh, 2), 2);  // a type passed is kept
  gx::PCXFREEIMAGE(&vh);
  EXPECT_EQ(gx::PCXLIBIMAGE(5, &open.lib, "p.pcx", &vh, -1), gx::gxERR_MEMKIND);
}

}  // namespace

namespace {

TEST(VirtualPictures, HeaderOfEachType) {
  struct Case {
    int16_t type;
    int w, h;
    // bplin follows from width and bits, rounded up to even: 17 pixels of 1 bit take 3 bytes, so
    // 4; 5 pixels of 2 bits take 10 bits, so 2; 3 pixels of 8 bits take 3 bytes, so 4.
    int planes, bits, bplin, hres, vres, ptype;
  } cases[] = {{2, 25, 45, 4, 1, 4, 320, 200, 3}, {7, 640, 480, 4, 1, 80, 640, 480, 4},
               {5, 17, 3, 4, 1, 4, 640, 350, 3},  {8, 3, 2, 1, 8, 4, 320, 200, 5},
               {0, 5, 1, 1, 2, 2, 320, 200, 1},   {6, 9, 9, 1, 1, 2, 640, 480, 0}};
  for (const Case& c : cases) {
    gx::GXHEADER vh;
    ASSERT_EQ(gx::GXCREATEVIRTUAL(0, &vh, c.type, int16_t(c.w), int16_t(c.h)), 0);
    // Written as a number and not as kVirtualMark, so that a change to the constant fails here.
    EXPECT_EQ(vh.id, 0xCA00);
    EXPECT_EQ(vh.version, 150);
    EXPECT_EQ(vh.dtype, c.type);
    EXPECT_EQ(vh.x1, 0);
    EXPECT_EQ(vh.x2, c.w - 1);
    EXPECT_EQ(vh.y2, c.h - 1);
    EXPECT_EQ(vh.nplanes, c.planes);
    EXPECT_EQ(vh.bitpx, c.bits);
    EXPECT_EQ(vh.bplin, c.bplin) << c.type;
    EXPECT_EQ(vh.hres, c.hres);
    EXPECT_EQ(vh.vres, c.vres);
    EXPECT_EQ(vh.ptype, c.ptype);
    EXPECT_EQ(vh.pptr, nullptr);
    EXPECT_EQ(gx::virtual_width(vh), c.w);
    EXPECT_EQ(gx::virtual_height(vh), c.h);
    EXPECT_EQ(gx::GXDESTROYVIRTUAL(&vh), 0);
    EXPECT_EQ(gx::GXDESTROYVIRTUAL(&vh), gx::gxERR_NOTVIRTUAL);
  }
}

// All pixels at once give what each pixel gives alone, for whole and part plane bytes and
// for the layouts that are not four planes.
TEST(VirtualPictures, AllPixelsMatchEachPixel) {
  const struct {
    int16_t type;
    int w, h;
  } cases[] = {{7, 640, 3}, {7, 13, 5}, {2, 321, 2}, {8, 7, 3}, {0, 9, 2}, {6, 17, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "type " << c.type << " " << c.w << "x" << c.h);
    Virtual v(c.type, c.w, c.h);
    // A fixed start makes the bytes the same on every run. Bits 16 to 23 are taken because the low
    // bits of such a generator repeat after a few steps.
    uint32_t x = 7;
    // Padding and spare bits get random values too, so anything read past the width shows. 321
    // pixels, for example, use 1 bit of byte 40 and none of byte 41.
    for (size_t i = 0; i < size_t{v.vh.bplin} * v.vh.nplanes * c.h; ++i) {
      x = x * 1103515245u + 12345u;
      v.vh.vptr[i] = static_cast<uint8_t>(x >> 16);
    }
    // The output is one byte a pixel, with no padding between rows.
    std::vector<uint8_t> all(static_cast<size_t>(c.w) * c.h);
    gx::virtual_pixels(v.vh, all.data());
    EXPECT_EQ(first_difference(v.vh, 0, 0, c.w, c.h,
                               [&](int px, int py) { return all[size_t(py) * c.w + px]; }),
              "");
  }
}

TEST(VirtualPictures, BlockCopies) {
  const auto pcx = gxtest::make_pcx(48, 20, gxtest::test_pattern);
  MemoryLibrary file("v.gxl", gxtest::library({{"p.pcx", pcx.bytes()}}));
  Open open(file);
  gx::GXHEADER src;
  ASSERT_EQ(gx::PCXLIBIMAGE(0, &open.lib, "p.pcx", &src, 2), 2);
  Virtual dst(2, 30, 10);
  dst.fill(0);
  // A block not byte-aligned on either side, cut by the target's edge.
  ASSERT_EQ(gx::GXVIRTUALVIRTUAL(&src, 5, 3, 40, 19, &dst.vh, 3, 4, 0), 0);
  // The block is 36 x 17, but from 3, 4 only 30 - 3 = 27 columns and 10 - 4 = 6 rows fit.
  EXPECT_EQ(first_difference(dst.vh, 3, 4, 27, 6,
                             [](int x, int y) { return gxtest::test_pattern(5 + x, 3 + y); }),
            "");
  EXPECT_EQ(gx::virtual_pixel(dst.vh, 2, 4), 0);
  EXPECT_EQ(gx::virtual_pixel(dst.vh, 3, 3), 0);
  // Within one picture, moving down and right over itself.
  ASSERT_EQ(gx::GXVIRTUALVIRTUAL(&src, 0, 0, 20, 10, &src, 3, 2, 0), 0);
  // Source and target overlap: row 2 is written from row 0 and is itself the source of row 4. A
  // plain top-down copy would repeat the first rows, so the pattern matches only if the source is
  // read before it is overwritten.
  EXPECT_EQ(first_difference(src, 3, 2, 21, 11, gxtest::test_pattern), "");

  Virtual mono(6, 30, 10);
  EXPECT_EQ(gx::GXVIRTUALVIRTUAL(&src, 0, 0, 5, 5, &mono.vh, 0, 0, 0), gx::gxERR_TYPE);
  // 48 is the first column past the source, and 30 in the next call the first past the target. A
  // start outside either picture is refused, whereas an end outside is cut.
  EXPECT_EQ(gx::GXVIRTUALVIRTUAL(&src, 48, 0, 50, 5, &dst.vh, 0, 0, 0), gx::gxERR_POSITION);
  EXPECT_EQ(gx::GXVIRTUALVIRTUAL(&src, 0, 0, 5, 5, &dst.vh, 30, 0, 0), gx::gxERR_POSITION);
  gx::PCXFREEIMAGE(&src);
  EXPECT_EQ(gx::GXVIRTUALVIRTUAL(&src, 0, 0, 5, 5, &dst.vh, 0, 0, 0), gx::gxERR_NOTVIRTUAL);
}

}  // namespace

namespace {

// The decoding rules written out the plain way, byte by byte, on a copy of the pixel memory.
void reference_decode(const gxtest::Pcx& pcx, const gx::GXHEADER& vh, std::vector<uint8_t>& mem,
                      int x, int y) {
  const gx::PCXHEADER& h = pcx.header;
  // Header corners are inclusive, hence the + 1. x and y must not be negative, because the
  // clipping below is done in unsigned arithmetic.
  uint32_t w = h.x2 - h.x1 + 1u, rows = h.y2 - h.y1 + 1u;
  if (x + w - 1 > vh.x2) w = vh.x2 - x + 1u;
  if (y + rows - 1 > vh.y2) rows = vh.y2 - y + 1u;
  // m is the number of bytes touched in a plane line and k the number of pixels in the last one, 0
  // meaning that it is full: 13 pixels give m 2 and k 5.
  const uint32_t m = (w + 7) / 8, k = w % 8;
  size_t pos = 0;
  // The state of the run lives outside the loops, so a run goes on over the ends of plane lines
  // and rows.
  uint32_t left = 0;
  uint8_t value = 0;
  auto next = [&]() {
    if (left == 0) {
      // at() throws if the stream is too short, so a badly made stream fails the test instead of
      // reading past the data.
      const uint8_t b = pcx.data.at(pos++);
      if (b >= 0xC0) {
        // 0xC5 is a run of 5. A count of zero becomes 65536, more than any picture made here can
        // use up.
        left = (b & 0x3F) ? (b & 0x3F) : 65536;
        value = pcx.data.at(pos++);
      } else {
        left = 1;
        value = b;
      }
    }
    --left;
    return value;
  };
  for (uint32_t r = 0; r < rows; ++r) {
    for (int p = 0; p < vh.nplanes; ++p) {
      uint8_t* line = mem.data() + ((y + r) * vh.nplanes + p) * vh.bplin + x / 8;
      // A stored plane is read for all of its bplin bytes, even those past the cut, because the
      // next line starts after them. A plane the file lacks takes no stream bytes and only writes
      // m zeros.
      for (uint32_t i = 0; i < (p < h.nplanes ? h.bplin : m); ++i) {
        const uint8_t v = p < h.nplanes ? next() : 0;
        if (i + 1 < m || (i + 1 == m && k == 0)) line[i] = v;
        if (i + 1 == m && k != 0) {
          // With k 5, keep is 0x07: the top five bits come from the stream and the low three stay.
          const uint8_t keep = uint8_t(0xFF >> k);
          line[i] = uint8_t((v & ~keep) | (line[i] & keep));
        }
      }
    }
  }
}

// Decodes 60 random streams into random virtual pictures and compares each with the plain
// rules; with `stretches`, literal bytes come in stretches of up to 20, so that a run byte falls
// at every place among the eight bytes the decoder looks at together.
void check_random_streams(uint32_t seed, bool stretches) {
  auto random = [&](uint32_t n) {
    // The cases depend on the order of these calls, so adding or moving one changes every case
    // after it. n must not be 0.
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  for (int round = 0; round < 60; ++round) {
    // Every third picture has the virtual picture's own plane lines and goes in at its left
    // edge, so that its rows decode as one stream.
    const bool same_lines = round % 3 == 0;
    // A width that is a multiple of 16 gives an even number of bytes, so w / 8 equals the virtual
    // picture's rounded bplin: 48 pixels give 6 in both.
    const int w = same_lines ? 16 * (1 + int(random(20))) : 1 + int(random(300));
    const int h = 1 + int(random(40));
    const int planes = same_lines ? 4 : 1 + int(random(4));
    const int bplin = same_lines ? w / 8 : (w + 7) / 8 + int(random(4));
    auto pcx = gxtest::make_pcx(w, h, gxtest::test_pattern, planes, 1, bplin);
    // Random bytes: literals, runs of every length, runs over lines and rows, the 0xC0 run;
    // most streams are several buffers long.
    pcx.data.clear();
    const size_t need = size_t(h) * planes * bplin;
    // The worst stream spends two bytes on one decoded byte, a run of one, so twice the need is
    // enough whatever mix comes out.
    while (pcx.data.size() < need * 2 + 16) {
      const uint32_t kind = random(10);
      if (stretches && kind < 5) {
        for (uint32_t n = 1 + random(20); n != 0; --n) pcx.data.push_back(uint8_t(random(0xC0)));
      } else if (stretches && kind < 9) {
        pcx.data.push_back(uint8_t(0xC1 + random(40)));
        pcx.data.push_back(uint8_t(random(256)));
      } else if (kind < 4) {
        pcx.data.push_back(uint8_t(random(0xC0)));
      } else if (kind < 9) {
        // Counts run from 1 to 8, or up to 63 (0xFF) for kind 8. The value byte that follows may
        // be 0xC0 or more, as it is not read as a count.
        pcx.data.push_back(uint8_t(0xC1 + random(kind < 8 ? 8 : 63)));
        pcx.data.push_back(uint8_t(random(256)));
      } else if (random(4) == 0) {
        pcx.data.push_back(0xC0);
        pcx.data.push_back(uint8_t(random(256)));
      }
    }
    MemoryLibrary file("rand.gxl", gxtest::library({{"p.pcx", pcx.bytes()}}));
    Open open(file);
    // Static, because a failing ASSERT_EQ returns before the buffer is unset, and the kit must not
    // be left with memory that is gone.
    static uint8_t buffer[2048];
    gx::GXSETBUFFER(buffer, sizeof buffer);
    const int vw = same_lines ? w : 1 + int(random(320)), vhgt = 1 + int(random(48));
    Virtual v(7, vw, vhgt);
    // Random contents make kept bits and padding comparable: a byte wrongly cleared or written is
    // unlikely to match by chance.
    for (size_t i = 0; i < size_t{v.vh.bplin} * 4 * vhgt; ++i) v.vh.vptr[i] = uint8_t(random(256));
    const int x = same_lines ? 0 : int(random(uint32_t(vw))), y = int(random(uint32_t(vhgt)));
    // Copied before the kit decodes, so that both decoders start from the same memory.
    std::vector<uint8_t> expected(v.vh.vptr, v.vh.vptr + size_t{v.vh.bplin} * 4 * vhgt);
    reference_decode(pcx, v.vh, expected, x, y);
    ASSERT_EQ(gx::PCXLIBVIRTUAL(&open.lib, "p.pcx", &v.vh, int16_t(x), int16_t(y)), 0) << round;
    // The whole memory is compared, so writes outside the picture's area count as failures too.
    EXPECT_EQ(0, std::memcmp(expected.data(), v.vh.vptr, expected.size()))
        << "round " << round << ": " << w << "x" << h << " planes " << planes << " bplin " << bplin
        << " into " << vw << "x" << vhgt << " at " << x << "," << y;
    gx::GXSETBUFFER(nullptr, 0);
  }
}

TEST(Decode, MatchesThePlainRulesOnRandomStreams) {
  check_random_streams(12345, false);
}

TEST(Decode, MatchesThePlainRulesOnStretchesOfLiteralBytes) {
  // Here half of the draws add 1 to 20 literals and four in ten add a run of up to 40.
  check_random_streams(777, true);
}

}  // namespace
