// The library tool as its users run it: PNG to PCX checked by Pillow, packing, listing,
// extracting, verifying, and clear failures on damaged input.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gxkit/gxkit.h"
#include "gxkit/library_format.h"
#include "tests/support/sanitizer.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class Gxl : public ::testing::Test {
 protected:
  fs::path dir;

  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("gxl_test_" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
           std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  Outcome sh(const std::string& command) {
    const fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
    const std::string full = "cd '" + dir.string() + "' && " + command + " >'" + out.string() +
                             "' 2>'" + err.string() + "'";
    const int raw = std::system(full.c_str());
    Outcome r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = slurp(out);
    r.err = slurp(err);
    return r;
  }
  Outcome gxl(const std::string& args) { return sh(std::string(TESS_BINARY_DIR) + "/gxl " + args); }
  Outcome python(const std::string& script) {
    std::ofstream(dir / "script.py") << script;
    return sh("/usr/bin/python3 script.py");
  }
  void write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  }
};

// Pictures in the three forms gxl pcx takes: indexed, RGB in the standard colours, RGB in
// colours of its own; widths whose plane lines are padded and not.
const char kMakePictures[] = R"(
from PIL import Image
std = [(0,0,0),(0,0,170),(0,170,0),(0,170,170),(170,0,0),(170,0,170),(170,85,0),(170,170,170),
       (85,85,85),(85,85,255),(85,255,85),(85,255,255),(255,85,85),(255,85,255),(255,255,85),(255,255,255)]
def value(x, y): return (x // 3 + y // 2 + (x * y) % 5) % 16
def indexed(name, w, h):
    im = Image.new('P', (w, h))
    im.putpalette([c for i in range(16) for c in (i * 16, 255 - i * 16, (i * 73) % 256)])
    im.putdata([value(x, y) for y in range(h) for x in range(w)])
    im.save(name)
def rgb(name, w, h, colours):
    im = Image.new('RGB', (w, h))
    im.putdata([colours[value(x, y)] for y in range(h) for x in range(w)])
    im.save(name)
indexed('dots1.png', 45, 17)
indexed('menu2.png', 640, 350)
rgb('board1.png', 96, 40, std)
rgb('greek.png', 48, 9, [(i * 15, 7, 200 - i * 9) for i in range(16)])
indexed('odd.png', 37, 5)
)";

// Pillow reads every PCX as the source's pixels, and `gxl extract` gives the same pixels and
// palette through the kit.
const char kCompare[] = R"(
import sys
from PIL import Image
std = [(0,0,0),(0,0,170),(0,170,0),(0,170,170),(170,0,0),(170,0,170),(170,85,0),(170,170,170),
       (85,85,85),(85,85,255),(85,255,85),(85,255,255),(255,85,85),(255,85,255),(255,255,85),(255,255,255)]
bad = 0
for name, pillow_reads in [('dots1', 1), ('menu2', 1), ('board1', 1), ('greek', 1), ('odd', 0)]:
    src = Image.open(name + '.png')
    out = Image.open('out_' + name + '.png')
    if out.mode != 'P' or out.size != src.size:
        print(name, 'extract gives', out.mode, out.size); bad += 1; continue
    pal = out.getpalette()[:48]
    colours = [tuple(pal[3 * v:3 * v + 3]) for v in out.getdata()]
    if src.mode == 'P':
        want = list(src.getdata())
        if list(out.getdata()) != want: print(name, 'indices differ'); bad += 1
        if pal != src.getpalette()[:48]: print(name, 'palette differs'); bad += 1
    elif colours != list(src.getdata()):
        print(name, 'colours differ'); bad += 1
    if name == 'board1' and pal != [c for rgb in std for c in rgb]:
        print(name, 'standard colours not kept as the standard palette'); bad += 1
    if pillow_reads:
        pcx = Image.open(name + '.pcx'); pcx.load()
        if list(pcx.getdata()) != list(out.getdata()): print(name, 'Pillow reads other pixels'); bad += 1
        if pcx.getpalette()[:48] != pal: print(name, 'Pillow reads another palette'); bad += 1
sys.exit(1 if bad else 0)
)";

TEST_F(Gxl, PngToPcxRoundTripsThroughThePackedLibrary) {
  ASSERT_EQ(python(kMakePictures).status, 0) << "Pillow is needed";
  for (const char* name : {"dots1", "board1", "greek", "odd"}) {
    const Outcome r = gxl(std::string("pcx ") + name + ".png " + name + ".pcx");
    ASSERT_EQ(r.status, 0) << name << r.err;
  }
  ASSERT_EQ(gxl("pcx --screen 640x350 menu2.png menu2.pcx").status, 0);
  EXPECT_NE(gxl("pcx odd.png odd2.pcx").err.find("warning"), std::string::npos);
  ASSERT_EQ(gxl("pack iter.gxl dots1.pcx menu2.pcx board1.pcx greek.pcx odd.pcx").status, 0);
  for (const char* name : {"DOTS1.PCX", "menu2.pcx", "Board1.Pcx", "greek.PCX", "odd.pcx"}) {
    std::string base(name);
    base = base.substr(0, base.find('.'));
    for (char& c : base) c = static_cast<char>(std::tolower(c));
    const Outcome r = gxl("extract iter.gxl " + std::string(name) + " out_" + base + ".png");
    ASSERT_EQ(r.status, 0) << name << r.err;
  }
  const Outcome compare = python(kCompare);
  EXPECT_EQ(compare.status, 0) << compare.out << compare.err;

  // The entry's bytes come out unchanged.
  ASSERT_EQ(gxl("extract iter.gxl greek.pcx back.pcx").status, 0);
  EXPECT_EQ(slurp(dir / "back.pcx"), slurp(dir / "greek.pcx"));

  const Outcome list = gxl("list iter.gxl");
  ASSERT_EQ(list.status, 0);
  EXPECT_NE(list.out.find("MENU2.PCX"), std::string::npos);
  EXPECT_NE(list.out.find("640x350     4x1    5 EGA 640x350x16"), std::string::npos) << list.out;
  EXPECT_EQ(gxl("verify iter.gxl").status, 0);
}

TEST_F(Gxl, PackWritesTheLayoutAndTheSameBytesEveryTime) {
  // Two minimal PCX files: a valid header and one run of zeros.
  std::string pcx(128, '\0');
  pcx[0] = 10;
  pcx[1] = 5;
  pcx[3] = 1;
  pcx[65] = 4;
  pcx[66] = 2;
  write("a.pcx", pcx + std::string("\xC8\x00", 2));
  write("longname.pcx", pcx + std::string("\xC8\x00\x00", 3));
  ASSERT_EQ(gxl("pack one.gxl a.pcx longname.pcx").status, 0);
  ASSERT_EQ(gxl("pack two.gxl a.pcx longname.pcx").status, 0);
  const std::string lib = slurp(dir / "one.gxl");
  EXPECT_EQ(lib, slurp(dir / "two.gxl"));
  ASSERT_EQ(lib.size(), 128u + 2 * 26 + 130 + 131);
  EXPECT_EQ(lib.substr(0, 2), "\x01\xCA");
  EXPECT_EQ(lib[94], 2);
  EXPECT_EQ(lib.substr(2, 92), std::string(92, '\0'));
  EXPECT_EQ(lib.substr(128, 14), std::string("\0A       .PCX\0", 14));
  EXPECT_EQ(lib.substr(154, 14), std::string("\0LONGNAME.PCX\0", 14));
  auto u32 = [&](size_t at) {
    return uint32_t(uint8_t(lib[at])) | uint32_t(uint8_t(lib[at + 1])) << 8 |
           uint32_t(uint8_t(lib[at + 2])) << 16 | uint32_t(uint8_t(lib[at + 3])) << 24;
  };
  EXPECT_EQ(u32(128 + 14), 180u);
  EXPECT_EQ(u32(128 + 18), 130u);
  EXPECT_EQ(u32(154 + 14), 310u);
  EXPECT_EQ(lib.substr(180, 130), pcx + "\xC8" + std::string(1, '\0'));

  // SOURCE_DATE_EPOCH stamps the entries: 2000-01-02 03:04:06 UTC.
  ASSERT_EQ(sh("SOURCE_DATE_EPOCH=946782246 " + std::string(TESS_BINARY_DIR) +
               "/gxl pack three.gxl a.pcx")
                .status,
            0);
  const std::string three = slurp(dir / "three.gxl");
  const unsigned date = uint8_t(three[128 + 22]) | uint8_t(three[128 + 23]) << 8;
  const unsigned time = uint8_t(three[128 + 24]) | uint8_t(three[128 + 25]) << 8;
  EXPECT_EQ(date, (20u << 9) | (1u << 5) | 2u);
  EXPECT_EQ(time, (3u << 11) | (4u << 5) | 3u);

  // Names the directory cannot hold, twice the same name, and files that are not PCX.
  write("toolongname.pcx", pcx);
  write("notpcx.pcx", "hello");
  EXPECT_EQ(gxl("pack x.gxl toolongname.pcx").status, 1);
  EXPECT_EQ(gxl("pack x.gxl a.pcx sub/../a.pcx").status, 1);
  EXPECT_EQ(gxl("pack x.gxl notpcx.pcx").status, 1);
  EXPECT_EQ(gxl("pack x.gxl missing.pcx").status, 1);
}

TEST_F(Gxl, DamagedInputGivesOneLineAndExitOne) {
  std::string pcx(128, '\0');
  pcx[0] = 10;
  pcx[1] = 5;
  pcx[3] = 1;
  pcx[8] = 15;  // 16 x 1 pixels
  pcx[65] = 4;
  pcx[66] = 2;
  write("good.pcx", pcx + std::string("\xC8\x00", 2));
  write("cut.pcx", pcx + "\xC3");  // the data ends inside a run, reading on into the next entry
  std::string bad = pcx;
  bad[65] = 0;  // no planes
  write("bad.pcx", bad + std::string("\xC8\x00", 2));
  ASSERT_EQ(gxl("pack lib.gxl good.pcx cut.pcx bad.pcx").status, 0);
  const Outcome verify = gxl("verify lib.gxl");
  EXPECT_EQ(verify.status, 1);
  EXPECT_EQ(std::count(verify.out.begin(), verify.out.end(), '\n'), 2) << verify.out;
  EXPECT_NE(verify.out.find("CUT.PCX"), std::string::npos);
  EXPECT_NE(verify.out.find("BAD.PCX"), std::string::npos);

  // An entry whose data lies past the end of the file.
  std::string lib = slurp(dir / "lib.gxl");
  lib.resize(lib.size() - 100);
  write("short.gxl", lib);
  const Outcome cut = gxl("verify short.gxl");
  EXPECT_EQ(cut.status, 1);
  EXPECT_NE(cut.out.find("outside the file"), std::string::npos) << cut.out;
  EXPECT_EQ(gxl("extract short.gxl bad.pcx x.pcx").status, 1);

  write("garbage.gxl",
        std::string("\x01\xCA") + std::string(92, 'x') + "\xFF\xFF" + std::string(40, 'y'));
  struct Case {
    const char* command;
    bool on_stdout;  // verify reports its faults on standard output
  } cases[] = {{"list garbage.gxl", false},
               {"verify garbage.gxl", true},
               {"extract garbage.gxl a.pcx a.png", false},
               {"list nothere.gxl", false},
               {"extract lib.gxl absent.pcx a.pcx", false},
               {"pcx garbage.gxl x.pcx", false}};
  for (const Case& c : cases) {
    const Outcome r = gxl(c.command);
    EXPECT_EQ(r.status, 1) << c.command << "\n" << r.out << r.err;
    const std::string& text = c.on_stdout ? r.out : r.err;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << c.command << "\n" << text;
  }
  for (const char* command :
       {"", "frobnicate", "list", "pack x.gxl", "pcx a.png", "pcx --screen 64 a.png b.pcx"}) {
    EXPECT_EQ(gxl(command).status, 2) << command;
  }
  const Outcome help = gxl("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("gxl pack OUT FILE..."), std::string::npos);
}

}  // namespace

namespace {

// Every command whose output is one of its inputs, under any spelling of the name: refused
// with status 2 and one line before anything is read or written, the input untouched.
TEST_F(Gxl, AnOutputThatIsAnInputIsRefusedAndTheInputKept) {
  ASSERT_EQ(gxl("extract " + std::string(TESS_BINARY_DIR) + "/iter.gxl menu2.pcx m.png").status, 0);
  ASSERT_EQ(gxl("pcx m.png m.pcx").status, 0);
  ASSERT_EQ(gxl("pack lib.gxl m.pcx").status, 0);
  ASSERT_EQ(sh("ln -s lib.gxl alias.gxl && ln m.png hard.png && mkdir sub").status, 0);
  const std::string lib = slurp(dir / "lib.gxl"), png = slurp(dir / "m.png");
  const std::string pcx = slurp(dir / "m.pcx");
  for (const char* command :
       {"extract lib.gxl m.pcx lib.gxl", "extract lib.gxl m.pcx alias.gxl",
        "extract lib.gxl m.pcx sub/../lib.gxl", "pcx m.png m.png", "pcx m.png hard.png",
        "pack m.pcx m.pcx", "pack lib.gxl m.pcx lib.gxl", "pack ./m.pcx sub/../m.pcx"}) {
    const Outcome r = gxl(command);
    EXPECT_EQ(r.status, 2) << command;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << command << "\n" << r.err;
  }
  EXPECT_EQ(slurp(dir / "lib.gxl"), lib);
  EXPECT_EQ(slurp(dir / "m.png"), png);
  EXPECT_EQ(slurp(dir / "m.pcx"), pcx);
}

// A write that fails names the file once and leaves neither a partial file nor a change to
// what was there; a write that succeeds leaves no temporary file beside it.
TEST_F(Gxl, AFailedWriteLeavesNoPartialFile) {
  const std::string lib = std::string(TESS_BINARY_DIR) + "/iter.gxl";
  for (const char* out : {"/dev/full", "nofolder/x.pcx"}) {
    const Outcome r = gxl("extract " + lib + " dots1.pcx " + out);
    EXPECT_EQ(r.status, 1) << out;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(out), std::string::npos) << r.err;
  }
  write("old.pcx", "what was there");
  ASSERT_EQ(sh("chmod a-w .").status, 0);
  const Outcome r = gxl("extract " + lib + " dots1.pcx old.pcx");
  ASSERT_EQ(sh("chmod u+w .").status, 0);
  if (::geteuid() != 0) {  // the superuser writes into any folder
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(slurp(dir / "old.pcx"), "what was there");
  }
  ASSERT_EQ(gxl("extract " + lib + " dots1.pcx old.pcx").status, 0);
  int files = 0;
  for (const auto& e : fs::directory_iterator(dir)) files += e.path().filename().string()[0] == '.';
  EXPECT_EQ(files, 0) << "a temporary file was left";
}

// Inputs that are not regular files end at once with one line; a FIFO would block for ever.
TEST_F(Gxl, OnlyRegularFilesAreRead) {
  ASSERT_EQ(sh("mkfifo fifo && mkdir folder").status, 0);
  write("a.pcx", std::string("\x0A\x05\x01\x01", 4) + std::string(124, '\0'));
  for (const char* command :
       {"list fifo", "verify fifo", "extract fifo a.pcx x.pcx", "pack x.gxl fifo",
        "pack x.gxl a.pcx /dev/zero", "pcx fifo x.pcx", "list folder", "pack x.gxl folder"}) {
    const Outcome r = gxl(command);
    EXPECT_EQ(r.status, 1) << command;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << command << "\n" << r.err;
  }
  EXPECT_FALSE(fs::exists(dir / "x.gxl"));
}

// An output that is a FIFO nothing reads (by its name or through a link) is refused at once
// in one line, for every command that writes; none waits for a reader.
TEST_F(Gxl, AFifoOutputThatNothingReadsIsRefusedAtOnce) {
  const std::string lib = std::string(TESS_BINARY_DIR) + "/iter.gxl";
  ASSERT_EQ(sh("mkfifo fifo fifo.png && ln -s fifo link").status, 0);
  ASSERT_EQ(gxl("extract " + lib + " dots1.pcx a.pcx").status, 0);
  ASSERT_EQ(gxl("extract " + lib + " dots1.pcx a.png").status, 0);
  for (const std::string& command : std::vector<std::string>{
           "extract " + lib + " dots1.pcx fifo", "extract " + lib + " dots1.pcx fifo.png",
           "extract " + lib + " dots1.pcx link", "pack fifo a.pcx", "pcx a.png fifo"}) {
    const Outcome r = gxl(command);
    EXPECT_EQ(r.status, 1) << command;
    EXPECT_EQ(r.err.rfind("gxl: cannot write ", 0), 0u) << command << "\n" << r.err;
    EXPECT_NE(r.err.find("nothing reads from it\n"), std::string::npos) << command << "\n" << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << command << "\n" << r.err;
  }
}

// A small PNG that claims a huge picture is refused from its header, before any pixel is
// decoded; the largest picture the kit can read still converts.
TEST_F(Gxl, APngLargerThanTheKitCanReadIsRefusedFromItsHeader) {
  const Outcome made = python(R"(
import struct, zlib
def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d))
def grey(name, w, h, rows):
    z = zlib.compressobj(9)
    data = b''.join(z.compress(b'\0' * (w + 1)) for _ in range(rows)) + z.flush()
    open(name, 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 0, 0, 0, 0))
                          + chunk(b'IDAT', data) + chunk(b'IEND', b''))
grey('bomb.png', 32767, 32767, 64)
grey('wide.png', 4096, 400, 400)
grey('largest.png', 1024, 768, 768)
)");
  ASSERT_EQ(made.status, 0) << made.err;
  for (const char* name : {"bomb.png", "wide.png"}) {
    const Outcome r = gxl(std::string("pcx ") + name + " x.pcx");
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_NE(r.err.find("larger than"), std::string::npos) << r.err;
  }
  EXPECT_FALSE(fs::exists(dir / "x.pcx"));
  EXPECT_EQ(gxl("pcx largest.png x.pcx").status, 0);
  // Tests of damaged libraries ask for pictures too large on purpose; the bomb stays out.
  EXPECT_EQ(gxl("pcx --any-size wide.png wide.pcx").status, 0);
  EXPECT_EQ(gxl("pcx --any-size bomb.png bomb.pcx").status, 1);
}

// Paths longer than the library record's 64 bytes, a zero-length entry, and names with
// control or non-UTF-8 bytes, which every message shows escaped.
TEST_F(Gxl, LongPathsEmptyEntriesAndRawBytesInNames) {
  const fs::path deep = dir / std::string(100, 'd') / std::string(100, 'e');
  fs::create_directories(deep);
  fs::copy_file(fs::path(TESS_BINARY_DIR) / "iter.gxl", deep / "iter.gxl");
  EXPECT_EQ(gxl("verify " + (deep / "iter.gxl").string()).status, 0);
  const Outcome extracted = gxl("extract " + (deep / "iter.gxl").string() + " menu2.pcx " +
                                (deep / "menu2.png").string());
  EXPECT_EQ(extracted.status, 0) << extracted.err;

  const std::vector<uint8_t> empty = gx::pack_library({{"empty.pcx", {}}});
  write("empty.gxl", std::string(empty.begin(), empty.end()));
  EXPECT_EQ(gxl("extract empty.gxl empty.pcx out.pcx").status, 0);
  EXPECT_EQ(fs::file_size(dir / "out.pcx"), 0u);

  const Outcome raw = gxl("extract empty.gxl \"$(printf 'a\\033[2J\\377.pcx')\" out.pcx");
  EXPECT_EQ(raw.status, 1);
  EXPECT_NE(raw.err.find("a\\x1B[2J\\xFF.pcx"), std::string::npos) << raw.err;
  EXPECT_EQ(raw.err.find('\x1b'), std::string::npos);
  const Outcome utf8 = gxl("extract empty.gxl 'é.pcx' out.pcx");
  EXPECT_NE(utf8.err.find("é.pcx"), std::string::npos) << utf8.err;
}

}  // namespace

namespace {

// verify finds duplicates and names no lookup can match in one pass over the directory.
TEST_F(Gxl, VerifyNamesDuplicateAndMalformedEntries) {
  // A valid 16-colour picture, under stored names a lookup finds twice or not at all.
  const std::vector<uint8_t> px(16, 3);
  const uint8_t palette[48] = {};
  const std::vector<uint8_t> pcx = gx::encode_pcx(4, 4, px.data(), palette);
  std::vector<gx::LibraryEntry> entries;
  for (const char* name :
       {"A       .PCX", "B       .PCX", "A       .PCX", "lower   .PCX", "W*      .PCX"}) {
    gx::LibraryEntry e{"", pcx};
    e.raw_name = name;
    entries.push_back(e);
  }
  const std::vector<uint8_t> lib = gx::pack_library(entries);
  write("names.gxl", std::string(lib.begin(), lib.end()));
  const Outcome r = gxl("verify names.gxl");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3) << r.out;
  EXPECT_NE(r.out.find("entry 2 A.PCX: a lookup of its name finds entry 0 first"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("entry 3 lower.PCX"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("entry 4 W*.PCX"), std::string::npos) << r.out;
}

// An entry whose size field claims far more than any picture costs memory for what is read,
// not for what it claims: a sparse library of 1 GiB, verified, extracted and listed under a
// bound on memory far below the claim.
TEST_F(Gxl, AnEntryClaimingAGibibyteIsReadWithinBoundedMemory) {
  SKIP_MEMORY_BOUND_UNDER_SANITIZER();
  const std::vector<uint8_t> px(16, 3);
  const uint8_t palette[48] = {};
  gx::LibraryEntry e{"BIG.PCX", gx::encode_pcx(4, 4, px.data(), palette)};
  std::vector<uint8_t> lib = gx::pack_library({e});
  const uint32_t size = 1u << 30;
  const size_t at = gx::kLibraryHeaderBytes + offsetof(gx::GXLIBENTRY, size);
  for (int i = 0; i < 4; ++i) lib[at + i] = static_cast<uint8_t>(size >> (8 * i));
  write("big.gxl", std::string(lib.begin(), lib.end()));
  const uint32_t offset = lib[at - 4] | lib[at - 3] << 8 | lib[at - 2] << 16 | lib[at - 1] << 24;
  fs::resize_file(dir / "big.gxl", uint64_t{offset} + size);
  for (const char* command : {"verify big.gxl", "extract big.gxl big.pcx b.png",
                              "extract big.gxl big.pcx /dev/null", "list big.gxl"}) {
    const Outcome r =
        sh("ulimit -v 400000; exec " + std::string(TESS_BINARY_DIR) + "/gxl " + command);
    EXPECT_EQ(r.status, 0) << command << "\n" << r.out << r.err;
  }
  EXPECT_TRUE(fs::exists(dir / "b.png"));
}

// gxl verify refuses exactly what the book's reading refuses: each damaged header is read
// by the kit's calls as the book makes them (the picture, then its palette for the type it
// is shown as), and verify passes the entry only when they all do.
TEST_F(Gxl, VerifyRefusesWhatTheBooksReadingRefuses) {
  const std::vector<uint8_t> px(64, 5);
  const uint8_t palette[48] = {};
  const std::vector<uint8_t> good = gx::encode_pcx(8, 8, px.data(), palette);
  const struct {
    const char* what;
    size_t at;  // the header byte changed
    uint8_t value;
    int16_t code;  // what the kit gives: gxSUCCESS for a sound entry
  } cases[] = {
      {"as made", 0, 10, gx::gxSUCCESS},
      {"version 0", 1, 0, gx::gxERR_VERSION},
      {"version 3", 1, 3, gx::gxERR_VERSION},
      {"no PCX mark", 0, 0x0B, gx::gxERR_NOTPCX},
      {"3 bits a pixel", 3, 3, gx::gxERR_TYPE},
      {"no planes", 65, 0, gx::gxERR_TYPE},
      {"lines too short for the width", 66, 0, gx::gxERR_TYPE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bytes = good;
    bytes[c.at] = c.value;
    const std::vector<uint8_t> lib = gx::pack_library({gx::LibraryEntry{"A.PCX", bytes}});
    write("one.gxl", std::string(lib.begin(), lib.end()));
    uint8_t buffer[24576];
    gx::GXSETBUFFER(buffer, sizeof buffer);
    gx::GXLIB l;
    ASSERT_EQ(gx::GXOPENLIB(1, (dir / "one.gxl").c_str(), &l, nullptr, 0), 0);
    gx::GXHEADER vh;
    int16_t kit = gx::PCXLIBIMAGE(0, &l, "A.PCX", &vh, -1);
    if (kit >= 0) {
      gx::PCXFREEIMAGE(&vh);
      uint8_t shown[768];
      kit = gx::PCXGETLIBPALETTE(kit, &l, "A.PCX", shown);
    }
    gx::GXCLOSELIB(&l);
    EXPECT_EQ(std::min<int16_t>(kit, 0), c.code);
    const Outcome r = gxl("verify one.gxl");
    EXPECT_EQ(r.status, c.code == gx::gxSUCCESS ? 0 : 1) << r.out << r.err;
    if (c.code != gx::gxSUCCESS) {
      EXPECT_NE(r.out.find("(" + std::to_string(c.code) + ")"), std::string::npos) << r.out;
    }
  }
}

// A path too long for the system is told with the system's reason, escaped.
TEST_F(Gxl, ALibraryPathTooLongSaysWhy) {
  const Outcome list = gxl("list " + std::string(5046, 'a') + "$'\\x1b'");
  EXPECT_EQ(list.status, 1);
  EXPECT_NE(list.err.find("File name too long"), std::string::npos) << list.err;
  EXPECT_EQ(list.err.find('\x1b'), std::string::npos);
}

}  // namespace
