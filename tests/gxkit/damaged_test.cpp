// Damaged and hostile libraries: every one ends in a code, never in a crash, a hang or a
// read or write outside a buffer (the suites also run under AddressSanitizer). The fuzzer's
// crashers are replayed here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "fuzz/gxlib_exercise.h"
#include "gxkit/gxkit.h"
#include "tests/gxkit/gxl_fixture.h"
#include "tests/support/fuzz_replay.h"
#include "tests/support/scenario.h"

namespace {

using gxtest::Entry;
using gxtest::MemoryLibrary;

struct Damage {
  const char* what;
  std::vector<uint8_t> file;
  int16_t open;     // GXOPENLIB
  int16_t image;    // PCXLIBIMAGE
  int16_t into;     // PCXLIBVIRTUAL into a 64 x 16 picture of type 7
  int16_t palette;  // PCXGETLIBPALETTE for type 7 (or 8 for 8-bit pictures)
};

gxtest::Pcx good() {
  return gxtest::make_pcx(24, 6, gxtest::test_pattern);
}

std::vector<uint8_t> lib_of(const gxtest::Pcx& pcx) {
  return gxtest::library({{"p.pcx", pcx.bytes()}});
}

std::vector<uint8_t> lib_of_bytes(std::vector<uint8_t> bytes) {
  return gxtest::library({{"p.pcx", std::move(bytes)}});
}

template <typename F>
gxtest::Pcx changed(F change) {
  gxtest::Pcx p = good();
  change(p);
  return p;
}

std::vector<Damage> corpus() {
  std::vector<Damage> d;
  const std::vector<uint8_t> whole = lib_of(good());
  constexpr int16_t kOk = 0, kSeven = 7;

  d.push_back({"sound library", whole, kOk, kSeven, kOk, kOk});
  d.push_back({"header cut short", std::vector<uint8_t>(whole.begin(), whole.begin() + 60),
               gx::gxERR_READ, 0, 0, 0});
  {
    auto lib = gxtest::library(
        {{"a.pcx", good().bytes()}, {"b.pcx", good().bytes()}, {"p.pcx", good().bytes()}});
    lib.resize(gx::directory_end(1) + 10);  // the directory ends inside its second entry
    d.push_back({"directory cut short", lib, kOk, gx::gxERR_READ, gx::gxERR_READ, gx::gxERR_READ});
  }
  // The entry is found before the search reaches entries that are not in the file.
  d.push_back({"entry count larger than the file",
               gxtest::library({{"p.pcx", good().bytes()}}, 5000), kOk, kSeven, kOk, kOk});
  {
    Entry e{"p.pcx", good().bytes()};
    e.offset = 1 << 30;
    d.push_back({"offset past the end", gxtest::library({e}), kOk, gx::gxERR_NOTPCX,
                 gx::gxERR_NOTPCX, gx::gxERR_READ});
    e.offset = 0xFFFFFFF0;
    d.push_back({"offset at the top of the range", gxtest::library({e}), kOk, gx::gxERR_NOTPCX,
                 gx::gxERR_NOTPCX, gx::gxERR_READ});
  }
  {
    Entry e{"p.pcx", good().bytes()};
    e.size = 0xFFFFFFFF;  // the size is not what decoding goes by
    d.push_back({"size past the end", gxtest::library({e}), kOk, kSeven, kOk, kOk});
  }
  {
    auto bytes = good().bytes();
    bytes.resize(100);
    d.push_back({"PCX header shorter than 128 bytes", lib_of_bytes(bytes), kOk, gx::gxERR_NOTPCX,
                 gx::gxERR_NOTPCX, gx::gxERR_READ});
  }
  d.push_back({"not a PCX", lib_of(changed([](auto& p) { p.header.manuf = 11; })), kOk,
               gx::gxERR_NOTPCX, gx::gxERR_NOTPCX, kOk});
  d.push_back({"x2 < x1", lib_of(changed([](auto& p) { p.header.x1 = 30; })), kOk, gx::gxERR_TYPE,
               gx::gxERR_TYPE, kOk});
  d.push_back({"y2 < y1", lib_of(changed([](auto& p) { p.header.y1 = 9; })), kOk, gx::gxERR_TYPE,
               gx::gxERR_TYPE, kOk});
  d.push_back({"zero bplin", lib_of(changed([](auto& p) { p.header.bplin = 0; })), kOk,
               gx::gxERR_TYPE, gx::gxERR_TYPE, kOk});
  d.push_back({"bplin too short for the width",
               lib_of(changed([](auto& p) { p.header.bplin = 2; })), kOk, gx::gxERR_TYPE,
               gx::gxERR_TYPE, kOk});
  d.push_back({"huge bplin", lib_of(changed([](auto& p) { p.header.bplin = 65535; })), kOk,
               gx::gxERR_READ, gx::gxERR_READ, kOk});
  d.push_back({"no planes", lib_of(changed([](auto& p) { p.header.nplanes = 0; })), kOk,
               gx::gxERR_TYPE, gx::gxERR_TYPE, kOk});
  d.push_back({"255 planes", lib_of(changed([](auto& p) { p.header.nplanes = 255; })), kOk,
               gx::gxERR_TYPE, gx::gxERR_TYPE, kOk});
  d.push_back({"3 bits a pixel", lib_of(changed([](auto& p) { p.header.bitpx = 3; })), kOk,
               gx::gxERR_TYPE, gx::gxERR_TYPE, kOk});
  d.push_back({"65536 x 65536 pixels", lib_of(changed([](auto& p) {
                 p.header.x2 = p.header.y2 = 65535;
                 p.header.bplin = 8192;
               })),
               kOk, gx::gxERR_NOMEMORY, gx::gxERR_READ, kOk});
  d.push_back({"a run overruns the last row", lib_of(changed([](auto& p) {
                 p.data.push_back(0xFF);
                 p.data.push_back(0x33);
                 p.data.insert(p.data.begin(), {0xC0, 0x77});
               })),
               kOk, kSeven, kOk, kOk});
  d.push_back({"data ends inside a run", lib_of(changed([](auto& p) {
                 p.data.resize(p.data.size() / 2);
                 p.data.push_back(0xC5);
               })),
               kOk, gx::gxERR_READ, gx::gxERR_READ, kOk});
  d.push_back({"data ends before the last row", lib_of(changed([](auto& p) { p.data.resize(7); })),
               kOk, gx::gxERR_READ, gx::gxERR_READ, kOk});
  d.push_back({"version other than 5", lib_of(changed([](auto& p) { p.header.hard = 2; })), kOk,
               kSeven, kOk, gx::gxERR_VERSION});
  d.push_back({"256-colour palette marker missing",
               lib_of(gxtest::make_pcx(24, 6, gxtest::test_pattern, 1, 8)), kOk, 8, gx::gxERR_TYPE,
               gx::gxERR_PALETTE});
  return d;
}

TEST(DamagedLibrary, EveryCaseEndsInItsCode) {
  for (Damage& c : corpus()) {
    SCOPED_TRACE(c.what);
    const bool deep = std::string(c.what).find("256") != std::string::npos;
    MemoryLibrary file("damaged.gxl", c.file);
    static uint8_t buffer[2048];
    gx::GXSETBUFFER(buffer, sizeof buffer);
    gx::GXLIB lib;
    const int16_t opened = gx::GXOPENLIB(1, file.name(), &lib, nullptr, 0);
    EXPECT_EQ(opened, c.open);
    if (opened == 0) {
      gx::GXHEADER vh;
      const int16_t image = gx::PCXLIBIMAGE(0, &lib, "p.pcx", &vh, -1);
      EXPECT_EQ(image, c.image);
      if (image >= 0) {
        EXPECT_EQ(gx::PCXFREEIMAGE(&vh), 0);
      }
      gx::GXHEADER into;
      ASSERT_EQ(gx::GXCREATEVIRTUAL(0, &into, 7, 64, 16), 0);
      EXPECT_EQ(gx::PCXLIBVIRTUAL(&lib, "p.pcx", &into, 0, 0), c.into);
      gx::GXDESTROYVIRTUAL(&into);
      uint8_t palette[768];
      EXPECT_EQ(gx::PCXGETLIBPALETTE(deep ? 8 : 7, &lib, "p.pcx", palette), c.palette);
      // A search through the whole directory ends in a code too.
      EXPECT_LT(gx::PCXVERIFYLIB(&lib, "absent.pcx"), 0);
    }
    gx::GXCLOSELIB(&lib);
    gx::GXSETBUFFER(nullptr, 0);
  }
}

TEST(DamagedLibrary, FailedImageLeavesNoPictureBehind) {
  MemoryLibrary file("cut.gxl", lib_of(changed([](auto& p) { p.data.resize(7); })));
  gx::GXLIB lib;
  ASSERT_EQ(gx::GXOPENLIB(1, file.name(), &lib, nullptr, 0), 0);
  gx::GXHEADER vh;
  vh.id = 0x1234;
  EXPECT_EQ(gx::PCXLIBIMAGE(0, &lib, "p.pcx", &vh, -1), gx::gxERR_READ);
  EXPECT_EQ(vh.id, 0x1234);  // the caller's header is as it was
  gx::GXCLOSELIB(&lib);
}

TEST(DamagedLibrary, VirtualPicturesAreCapped) {
  gx::GXHEADER vh;
  EXPECT_EQ(gx::GXCREATEVIRTUAL(0, &vh, 26, 1024, 768), 0);  // the largest type fits
  gx::GXDESTROYVIRTUAL(&vh);
  EXPECT_EQ(gx::GXCREATEVIRTUAL(0, &vh, 26, 1024, 769), gx::gxERR_NOMEMORY);
  EXPECT_EQ(gx::GXCREATEVIRTUAL(0, &vh, 7, 32767, 32767), gx::gxERR_NOMEMORY);
  EXPECT_EQ(gx::GXCREATEVIRTUAL(0, &vh, 7, 0, 10), gx::gxERR_NOMEMORY);
  EXPECT_EQ(gx::GXCREATEVIRTUAL(0, &vh, 7, 10, -3), gx::gxERR_NOMEMORY);
  EXPECT_EQ(gx::GXCREATEVIRTUAL(3, &vh, 7, 10, 10), gx::gxERR_MEMKIND);
  EXPECT_EQ(gx::GXCREATEVIRTUAL(0, &vh, 27, 10, 10), gx::gxERR_RANGE);
}

TEST(DamagedLibrary, FuzzerFindingsAndSeedsReplay) {
  EXPECT_GT(fuzzreplay::replay("fuzz_gxlib", gxfuzz::exercise_library), 0)
      << "the seed corpus is missing";
}

}  // namespace

// The same damage in the book's own entries, through the whole program headless: the opening
// picture, the menu picture and a board each hit it in turn, and the program still runs its
// course to the menu's Esc (status 0), telling once on standard error what is wrong.
TEST(DamagedLibrary, TheWholeProgramRunsOnEveryCase) {
  auto rename_entries = [](std::vector<uint8_t> file, const char* name12) {
    if (file.size() < gx::kLibraryCountAt + 2) return file;
    const size_t n = file[gx::kLibraryCountAt] | (file[gx::kLibraryCountAt + 1] << 8);
    // Only the corpus's own entries: a directory that claims more entries than the file
    // holds runs into picture bytes, which must stay as they are.
    for (size_t i = 0;
         i < n && gx::directory_end(i) + gx::kEntryNameAt + gx::kEntryNameBytes <= file.size();
         ++i) {
      uint8_t* at = &file[gx::directory_end(i) + gx::kEntryNameAt];
      for (const char* own : {"P       .PCX", "A       .PCX", "B       .PCX"}) {
        if (std::memcmp(at, own, 12) == 0) std::memcpy(at, name12, 12);
      }
    }
    return file;
  };
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tess-damaged-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  for (const Damage& c : corpus()) {
    for (const char* name : {"DOTS1   .PCX", "MENU2   .PCX", "BOARD2  .PCX"}) {
      SCOPED_TRACE(std::string(c.what) + " as " + name);
      const std::vector<uint8_t> file = rename_entries(c.file, name);
      std::ofstream(dir / "iter.gxl", std::ios::binary)
          .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
      scenario::RunOptions options;
      options.cwd = dir;
      const scenario::Run run =
          scenario::run_tessellon({}, "space enter space a a a a a a esc", options);
      EXPECT_EQ(run.status, 0) << run.err;
      if (c.image == 7 && std::string(name) == "DOTS1   .PCX") {
        // A picture that still decodes is on the opening screen: the renaming reached it.
        ASSERT_FALSE(run.snaps.empty());
        int lit = 0;
        for (int y = 0; y < 6; ++y)
          for (int x = 0; x < 24; ++x) lit += run.snaps[0].at(x, y) != 0;
        EXPECT_GT(lit, 0);
      }
      // The library lacks the program's other pictures, and may be damaged too: whatever
      // the program meets first is told, once, naming the library.
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
      EXPECT_EQ(run.err.rfind("tessellon: the picture library iter.gxl (in ", 0), 0u) << run.err;
      EXPECT_EQ(run.lines_matching("exit").size(), 1u);
    }
  }
  std::filesystem::remove_all(dir);
}
