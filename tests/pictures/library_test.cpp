// The built picture library: every entry the program asks for is there, decodes through the
// kit as Pillow decodes the same bytes, and fits the place where the program shows it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "book_list.h"
#include "gxkit/gxkit.h"

namespace {

const char* const kLibrary = TESS_BINARY_DIR "/iter.gxl";

struct Decoded {
  int16_t result = 0;  // what PCXLIBIMAGE gave: the display type, or a code
  gx::PCXHEADER header;
  int w = 0, h = 0;
  std::vector<uint8_t> px;
  uint8_t at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

class Library : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(kLibrary)) << kLibrary << " has not been built";
    ASSERT_EQ(gx::GXSETBUFFER(buffer_, sizeof buffer_), 0);
    ASSERT_EQ(gx::GXOPENLIB(1, kLibrary, &lib_, nullptr, 0), 0);
  }
  void TearDown() override { gx::GXCLOSELIB(&lib_); }

  Decoded decode(const char* name) {
    Decoded d;
    EXPECT_EQ(gx::PCXGETLIBHEADER(&lib_, name, &d.header), 0) << name;
    gx::GXHEADER vh;
    d.result = gx::PCXLIBIMAGE(0, &lib_, name, &vh, -1);
    if (d.result < 0) return d;
    d.w = gx::virtual_width(vh);
    d.h = gx::virtual_height(vh);
    for (int y = 0; y < d.h; ++y)
      for (int x = 0; x < d.w; ++x) d.px.push_back(gx::virtual_pixel(vh, x, y));
    gx::PCXFREEIMAGE(&vh);
    return d;
  }

  // The entry's own bytes, found by the program's lookup.
  std::vector<uint8_t> entry_bytes(const char* name) {
    gx::GXLIBENTRY e;
    if (gx::GXOPENFILE(&lib_, name, &e) < 0) return {};
    gx::GXCLOSEFILE(&lib_);
    std::ifstream f(kLibrary, std::ios::binary);
    std::vector<uint8_t> all((std::istreambuf_iterator<char>(f)), {});
    if (e.offset + e.size > all.size()) return {};
    return {all.begin() + e.offset, all.begin() + e.offset + e.size};
  }

  gx::GXLIB lib_;
  uint8_t buffer_[24576] = {};
};

struct Place {
  const char* name;
  int16_t type;      // display type derived from the header
  int min_w, min_h;  // what the program copies out of it
  int max_w, max_h;  // what fits where it is shown
};

// Sizes from where each picture is shown: boards at (0, 10) above the caption at row 460;
// the menu at (10, 10) above the instruction line at row 340; the emblem at (215, 175) clear
// of "Cyclorama" (rows from 429 at columns up to 221); the banner at (100, 50) above the face
// at row 175; the golden rectangle at (0, 30) above the line at row 470.
const Place kPlaces[] = {
    {"dots1.pcx", 7, 640, 480, 640, 480},  {"menu2.pcx", 5, 544, 292, 630, 330},
    {"board1.pcx", 7, 1, 1, 640, 450},     {"board2.pcx", 7, 1, 1, 640, 450},
    {"board3.pcx", 7, 1, 1, 640, 450},     {"board4.pcx", 7, 1, 1, 640, 450},
    {"board5.pcx", 7, 1, 1, 640, 450},     {"lumia.pcx", 7, 1, 1, 425, 254},
    {"here.pcx", 7, 1, 1, 440, 125},       {"hair2.pcx", 7, 1, 1, 425, 305},
    {"eye2.pcx", 7, 1, 1, 371, 202},       {"eye3.pcx", 7, 1, 1, 372, 204},
    {"palad3.pcx", 2, 320, 200, 320, 200}, {"greek.PCX", 2, 305, 48, 320, 200},
    {"tree5.pcx", 2, 320, 185, 320, 200},  {"bar2.pcx", 2, 320, 16, 320, 200},
    {"boxes2.pcx", 7, 509, 353, 640, 440}, {"letter2.pcx", 5, 366, 65, 640, 350},
};

TEST_F(Library, EveryPictureDecodesAsItsPlaceNeeds) {
  for (const Place& p : kPlaces) {
    SCOPED_TRACE(p.name);
    Decoded d = decode(p.name);
    EXPECT_EQ(d.header.hard, 5);
    EXPECT_EQ(d.header.nplanes, 4);
    EXPECT_EQ(d.header.bitpx, 1);
    EXPECT_EQ(d.result, p.type);
    EXPECT_GE(d.w, p.min_w);
    EXPECT_GE(d.h, p.min_h);
    EXPECT_LE(d.w, p.max_w);
    EXPECT_LE(d.h, p.max_h);
  }
}

TEST_F(Library, HoldsTheEighteenEntriesInTheProgramsOrder) {
  ASSERT_EQ(lib_.entries, 18);
  for (uint16_t i = 0; i < 18; ++i) {
    gx::GXLIBENTRY e;
    ASSERT_EQ(gx::lib_entry(&lib_, i, &e), 0);
    // The stored name is the 8.3 form of the program's name: upper case, blank padded.
    std::string want = kPlaces[i].name, base = want.substr(0, want.find('.'));
    std::string ext = want.substr(want.find('.') + 1);
    std::string form = base + std::string(8 - base.size(), ' ') + "." + ext;
    for (char& ch : form) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(std::string(e.name, 12), form) << i;
  }
}

TEST_F(Library, PillowReadsTheSamePixels) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("tess_pictures_pillow." + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  for (const Place& p : kPlaces) {
    SCOPED_TRACE(p.name);
    std::vector<uint8_t> bytes = entry_bytes(p.name);
    ASSERT_FALSE(bytes.empty());
    const auto pcx = dir / "entry.pcx", raw = dir / "entry.raw";
    std::ofstream(pcx, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    std::string cmd =
        "/usr/bin/python3 -c \"import sys; from PIL import Image; "
        "im = Image.open(sys.argv[1]); im.load(); "
        "open(sys.argv[2], 'wb').write(bytes([im.size[0] % 256, im.size[0] // 256, "
        "im.size[1] % 256, im.size[1] // 256]) + im.tobytes())\" " +
        pcx.string() + " " + raw.string();
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream f(raw, std::ios::binary);
    std::vector<uint8_t> got((std::istreambuf_iterator<char>(f)), {});
    ASSERT_GE(got.size(), 4u);
    Decoded d = decode(p.name);
    EXPECT_EQ(got[0] | got[1] << 8, d.w);
    EXPECT_EQ(got[2] | got[3] << 8, d.h);
    ASSERT_EQ(got.size() - 4, d.px.size());
    size_t first = 0;
    while (first < d.px.size() && got[4 + first] == d.px[first]) ++first;
    EXPECT_EQ(first, d.px.size()) << "first pixel that differs: (" << first % d.w << ", "
                                  << first / d.w << ")";
  }
  std::filesystem::remove_all(dir);
}

TEST_F(Library, RacePicturesShareTheBackgroundPalette) {
  uint8_t regs[768];
  std::memset(regs, 0xEE, sizeof regs);
  ASSERT_EQ(gx::PCXGETLIBPALETTE(2, &lib_, "palad3.pcx", regs), 0);
  EXPECT_EQ(regs[16], 0) << "border";
  EXPECT_EQ(regs[17], 0xEE) << "an EGA palette is 17 values";
  EXPECT_EQ(regs[15], 0x3F) << "captions are written in colour 15: white";
  EXPECT_EQ(regs[0], 0x00);
  gx::PCXHEADER scene;
  ASSERT_EQ(gx::PCXGETLIBHEADER(&lib_, "palad3.pcx", &scene), 0);
  // Components the EGA conversion keeps exactly, so the colours drawn are the colours shown.
  for (uint8_t v : scene.clrma) EXPECT_TRUE(v == 0 || v == 0x55 || v == 0xAA || v == 0xFF) << +v;
  for (const char* name : {"greek.PCX", "tree5.pcx", "bar2.pcx"}) {
    gx::PCXHEADER h;
    ASSERT_EQ(gx::PCXGETLIBHEADER(&lib_, name, &h), 0);
    EXPECT_EQ(0, std::memcmp(h.clrma, scene.clrma, 48)) << name;
  }
}

// The program shows every picture but the race's through the standard palette, so that is
// the palette they must be drawn in.
TEST_F(Library, OtherPicturesAreDrawnInTheStandardPalette) {
  static const uint8_t standard[48] = {0x00, 0x00, 0x00, 0x00, 0x00, 0xAA, 0x00, 0xAA, 0x00, 0x00,
                                       0xAA, 0xAA, 0xAA, 0x00, 0x00, 0xAA, 0x00, 0xAA, 0xAA, 0x55,
                                       0x00, 0xAA, 0xAA, 0xAA, 0x55, 0x55, 0x55, 0x55, 0x55, 0xFF,
                                       0x55, 0xFF, 0x55, 0x55, 0xFF, 0xFF, 0xFF, 0x55, 0x55, 0xFF,
                                       0x55, 0xFF, 0xFF, 0xFF, 0x55, 0xFF, 0xFF, 0xFF};
  for (const Place& p : kPlaces) {
    if (p.type == 2) continue;
    gx::PCXHEADER h;
    ASSERT_EQ(gx::PCXGETLIBHEADER(&lib_, p.name, &h), 0) << p.name;
    EXPECT_EQ(0, std::memcmp(h.clrma, standard, 48)) << p.name;
  }
}

TEST_F(Library, MenuHighlightFramesEveryTileWithoutCuttingIt) {
  Decoded m = decode("menu2.pcx");
  ASSERT_GT(m.w, 0);
  static const int uplef[9][2] = {{27, 14},   {213, 14}, {398, 14},  {27, 114}, {213, 114},
                                  {398, 114}, {27, 221}, {213, 221}, {398, 221}};
  for (int t = 0; t < 9; ++t) {
    int bx = uplef[t][0] - 10, by = uplef[t][1] - 10;
    int art = 0;
    // Everything between the box edge and its inner area (the highlight band and the rows
    // and columns around it) is background; the art is inside.
    for (int y = by; y <= by + 80; ++y)
      for (int x = bx; x <= bx + 155; ++x) {
        bool inner = x >= bx + 4 && x <= bx + 151 && y >= by + 4 && y <= by + 76;
        if (!inner) {
          ASSERT_EQ(m.at(x, y), 0) << "tile " << t << " at (" << x << ", " << y << ")";
        } else if (m.at(x, y) != 0) {
          ++art;
        }
      }
    EXPECT_GT(art, 500) << "tile " << t << " has a drawing";
  }
}

TEST_F(Library, EmblemSitsSeamlesslyOnTheTitleScreensDots) {
  Decoded l = decode("lumia.pcx");
  ASSERT_GT(l.w, 0);
  // The title screen's fill sets screen pixels with x % 8 == 2, y % 8 == 1 and x % 8 == 6,
  // y % 8 == 5 in colour 2; the picture is shown at (215, 175).
  auto dot = [](int sx, int sy) {
    return (sx % 8 == 2 && sy % 8 == 1) || (sx % 8 == 6 && sy % 8 == 5);
  };
  int blinking = 0;
  for (int y = 0; y < l.h; ++y)
    for (int x = 0; x < l.w; ++x) {
      uint8_t v = l.at(x, y);
      blinking += v == 1;
      if (v == 2) {
        ASSERT_TRUE(dot(x + 215, y + 175)) << "green off the screen's grid at " << x << ", " << y;
      }
    }
  EXPECT_GT(blinking, 500) << "the parts in colour 1 blink while the attractor grows";
  for (int y : {0, l.h - 16})
    for (int x : {0, l.w - 16})
      for (int yy = y; yy < y + 16; ++yy)
        for (int xx = x; xx < x + 16; ++xx)
          ASSERT_EQ(l.at(xx, yy), dot(xx + 215, yy + 175) ? 2 : 0)
              << "corner at " << xx << ", " << yy;
}

TEST_F(Library, RunnerFramesStandOnTransparentGround) {
  Decoded g = decode("greek.PCX");
  ASSERT_GT(g.w, 0);
  for (int k = 0; k < 7; ++k) {
    int x0 = 10 + 45 * k, drawn = 0, feet = 0;
    for (int y = 3; y <= 47; ++y)
      for (int x = x0; x <= x0 + 24; ++x)
        if (g.at(x, y)) ++drawn, feet += y == 47;
    EXPECT_GT(drawn, 150) << "frame " << k;
    EXPECT_GT(feet, 0) << "frame " << k << " touches the ground row";
  }
  for (int y = 0; y < g.h; ++y)
    for (int x = 0; x < g.w; ++x) {
      int k = (x - 10) / 45;
      bool in_frame = x >= 10 && k < 7 && x <= 34 + 45 * k && y >= 3 && y <= 47;
      if (!in_frame) {
        ASSERT_EQ(g.at(x, y), 0) << "(" << x << ", " << y << ")";
      }
    }
}

TEST_F(Library, ForegroundMatchesTheBackgroundAndCrossesThePath) {
  Decoded scene = decode("palad3.pcx"), tree = decode("tree5.pcx");
  ASSERT_EQ(scene.w, 320);
  ASSERT_EQ(tree.w, 320);
  int over_path = 0;
  for (int y = 0; y < tree.h; ++y)
    for (int x = 0; x < tree.w; ++x) {
      if (tree.at(x, y) == 0) continue;
      // Where the foreground is laid over the runner it must look as the background does,
      // or the objects would change when he passes behind them.
      ASSERT_EQ(tree.at(x, y), scene.at(x, y)) << "(" << x << ", " << y << ")";
      if (y >= 140 && y <= 184 && x >= 12 && x <= 309) ++over_path;
    }
  EXPECT_GT(over_path, 300);
  // The runner's stopping places stay in the open, so each run ends in plain view.
  for (int stop : {147, 78, 45, 27, 18, 15, 12}) {
    int hidden = 0;
    for (int y = 140; y <= 184; ++y)
      for (int x = stop; x <= stop + 24; ++x) hidden += tree.at(x, y) != 0;
    EXPECT_EQ(hidden, 0) << "runner at " << stop;
  }
}

TEST_F(Library, EyesCoverEachOtherAndMatchTheFace) {
  Decoded face = decode("hair2.pcx"), open = decode("eye2.pcx"), shut = decode("eye3.pcx");
  ASSERT_GT(face.w, 0);
  ASSERT_GT(open.w, 0);
  ASSERT_GT(shut.w, 0);
  // Screen places: face (215, 175), open eyes (269, 278), shut eyes (268, 276).
  EXPECT_GE(268 + shut.w, 269 + open.w);
  EXPECT_GE(276 + shut.h, 278 + open.h);
  EXPECT_LE(269 + open.w, 215 + face.w);
  EXPECT_LE(278 + open.h, 175 + face.h);
  // The open eyes are the face's own; what the shut picture leaves outside the open one's
  // area is the face too, so nothing is left over when they take turns.
  for (int y = 0; y < open.h; ++y)
    for (int x = 0; x < open.w; ++x)
      ASSERT_EQ(open.at(x, y), face.at(x + 269 - 215, y + 278 - 175)) << x << ", " << y;
  int differ = 0;
  for (int y = 0; y < shut.h; ++y)
    for (int x = 0; x < shut.w; ++x) {
      int sx = x + 268, sy = y + 276;
      bool under_open = sx >= 269 && sx < 269 + open.w && sy >= 278 && sy < 278 + open.h;
      if (!under_open) {
        ASSERT_EQ(shut.at(x, y), face.at(sx - 215, sy - 175)) << x << ", " << y;
      } else {
        differ += shut.at(x, y) != open.at(sx - 269, sy - 278);
      }
    }
  EXPECT_GT(differ, 100) << "the eyes close";
  int flashing = 0;
  for (uint8_t v : face.px) flashing += v == 9;
  EXPECT_GT(flashing, 50) << "parts in colour 9 flash on the farewell screen";
}

TEST_F(Library, GoldenRectangleKeepsTheDemonstrationsSquares) {
  Decoded b = decode("boxes2.pcx");
  ASSERT_GT(b.w, 0);
  // One point well inside each piece the demonstration's bars leave visible, away from the
  // spiral (screen coordinates; the picture is shown at row 30).
  struct Probe {
    int x, y, color;
  };
  const Probe probes[] = {{75, 117, 5}, {500, 118, 6}, {500, 375, 7}, {345, 377, 8}, {342, 281, 9}};
  for (const Probe& p : probes)
    EXPECT_EQ(b.at(p.x, p.y - 30), p.color) << "(" << p.x << ", " << p.y << ")";
}

std::vector<char> read_all(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// The whole road from the sources to the library, twice: the same bytes each time, and the
// same bytes as the library the build made.
TEST(PictureSources, BuildTheSameLibraryEveryTime) {
  const std::string bin = TESS_BINARY_DIR;
  const auto base =
      std::filesystem::temp_directory_path() / ("tess_pictures_twice." + std::to_string(getpid()));
  std::filesystem::remove_all(base);
  for (const char* run : {"a", "b"}) {
    const auto dir = base / run;
    ASSERT_EQ(std::system((bin + "/tools/pictures/tess_picgen " + dir.string()).c_str()), 0);
    std::filesystem::create_directories(dir / "pcx");
    std::string pack = bin + "/gxl pack " + (dir / "iter.gxl").string();
    for (const book::Listed& it : book::kPictures) {
      const auto pcx = dir / "pcx" / it.entry;
      std::string cmd = bin + "/gxl pcx --screen " + it.screen + " " +
                        (dir / (std::string(it.stem) + ".png")).string() + " " + pcx.string();
      ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
      pack += " " + pcx.string();
    }
    ASSERT_EQ(std::system(pack.c_str()), 0) << pack;
  }
  int pngs = 0;
  for (const auto& e : std::filesystem::directory_iterator(base / "a")) {
    if (e.path().extension() != ".png") continue;
    EXPECT_EQ(read_all(e.path()), read_all(base / "b" / e.path().filename()))
        << e.path().filename();
    ++pngs;
  }
  EXPECT_EQ(pngs, 19);  // eighteen pictures and the sheet
  std::vector<char> a = read_all(base / "a" / "iter.gxl");
  EXPECT_GT(a.size(), 128u);
  EXPECT_EQ(a, read_all(base / "b" / "iter.gxl"));
  EXPECT_EQ(a, read_all(bin + "/iter.gxl")) << "the built library is not the sources' library";
  std::filesystem::remove_all(base);
}

}  // namespace
