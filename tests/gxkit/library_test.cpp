// Opening libraries, the directory window and looking entries up by name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "gxkit/gxkit.h"
#include "tests/gxkit/gxl_fixture.h"

namespace {

using gxtest::Entry;
using gxtest::MemoryLibrary;

std::vector<uint8_t> tiny_pcx(int marker) {
  // A 1 x 1 picture whose only pixel says which entry it came from.
  return gxtest::make_pcx(1, 1, [marker](int, int) { return static_cast<uint8_t>(marker); })
      .bytes();
}

// The colour of the one pixel of the entry `name` finds, or the lookup's code.
int found_marker(gx::GXLIB* lib, const char* name) {
  gx::GXHEADER vh;
  const int16_t r = gx::PCXLIBIMAGE(0, lib, name, &vh, -1);
  if (r < 0) return r;
  const int v = gx::virtual_pixel(vh, 0, 0);
  gx::PCXFREEIMAGE(&vh);
  return v;
}

TEST(Lookup, NamesMatchAsTheProgramAsksForThem) {
  MemoryLibrary file("names.gxl", gxtest::library({
                                      {"dots1.pcx", tiny_pcx(1)},
                                      {"greek.pcx", tiny_pcx(2)},
                                      {"palad3.pcx", tiny_pcx(3)},
                                      {"greek.pcx", tiny_pcx(4)},  // shadowed by the first
                                      {"readme.txt", tiny_pcx(5)},
                                      {"noext", tiny_pcx(6)},
                                  }));
  gx::GXLIB lib;
  ASSERT_EQ(gx::GXOPENLIB(1, file.name(), &lib, nullptr, 0), 0);
  struct Case {
    const char* request;
    int marker;
  } cases[] = {
      {"greek.PCX", 2},
      {"GREEK.PCX", 2},
      {"gReEk.pCx", 2},
      {"greek", gx::gxERR_NOTFOUND},
      {"greek.pc", gx::gxERR_NOTFOUND},
      {"palad3.pcx", 3},
      {"palad3.pcxqq", 3},
      {"palad3  more.pcx", 3},
      {"*.PCX", 1},
      {"*.txt", 5},
      {"g*.pcx", 2},
      {"noext", 6},
      {"noext.", 6},
      {"dots1.p?x", 1},
      {"nothere.pcx", gx::gxERR_NOTFOUND},
      {"", gx::gxERR_NOTFOUND},
  };
  for (const Case& c : cases) EXPECT_EQ(found_marker(&lib, c.request), c.marker) << c.request;
  EXPECT_EQ(gx::GXCLOSELIB(&lib), 0);
}

TEST(Lookup, EmptyDirectoryOpensAndFindsNothing) {
  MemoryLibrary file("empty.gxl", gxtest::library({}));
  gx::GXLIB lib;
  ASSERT_EQ(gx::GXOPENLIB(1, file.name(), &lib, nullptr, 0), 0);
  EXPECT_EQ(lib.entries, 0);
  EXPECT_EQ(gx::PCXVERIFYLIB(&lib, "*.*"), gx::gxERR_NOTFOUND);
  EXPECT_EQ(gx::PCXVERIFYLIB(&lib, "a.pcx"), gx::gxERR_NOTFOUND);
  gx::GXCLOSELIB(&lib);
}

TEST(Lookup, WindowReloadsNearTheEndFillCompletely) {
  std::vector<Entry> entries;
  for (int i = 0; i < 10; ++i) entries.push_back({"pic" + std::to_string(i) + ".pcx", tiny_pcx(i)});
  MemoryLibrary file("ten.gxl", gxtest::library(entries));
  gx::GXLIB lib;
  ASSERT_EQ(gx::GXOPENLIB(1, file.name(), &lib, nullptr, 0), 0);
  EXPECT_EQ(lib.bmaxent, 6);
  EXPECT_EQ(lib.bptr, lib.reserved + gx::kDefaultWindowOffset);
  EXPECT_EQ(lib.bbegent, 0);

  EXPECT_EQ(found_marker(&lib, "pic8.pcx"), 8);
  EXPECT_EQ(lib.bbegent, 4);  // the window holds entries 4 to 9
  EXPECT_EQ(0, std::memcmp(lib.bptr, file.bytes().data() + gx::directory_end(4),
                           6 * gx::kLibraryEntryBytes));
  EXPECT_EQ(found_marker(&lib, "pic1.pcx"), 1);  // back to the start for the next search
  EXPECT_EQ(lib.bbegent, 0);
  gx::GXCLOSELIB(&lib);

  // The caller's own window: 1024 bytes hold 39 entries, the whole directory.
  uint8_t bucket[1024] = {};
  ASSERT_EQ(gx::GXOPENLIB(1, file.name(), &lib, bucket, sizeof bucket), 0);
  EXPECT_EQ(lib.bmaxent, 39);
  EXPECT_EQ(found_marker(&lib, "pic9.pcx"), 9);
  EXPECT_EQ(lib.bbegent, 0);
  EXPECT_EQ(0, std::memcmp(bucket, file.bytes().data() + gx::kLibraryHeaderBytes,
                           10 * gx::kLibraryEntryBytes));
  gx::GXCLOSELIB(&lib);
}

TEST(Library, OpenCodes) {
  std::vector<uint8_t> bad_id = gxtest::library({{"a.pcx", tiny_pcx(1)}});
  bad_id[1] = 0xCB;
  MemoryLibrary wrong("wrong.gxl", bad_id);
  MemoryLibrary truncated("short.gxl", std::vector<uint8_t>(100, 0));
  gx::GXLIB lib;
  EXPECT_EQ(gx::GXOPENLIB(3, wrong.name(), &lib, nullptr, 0), gx::gxERR_LIBRARY);
  EXPECT_EQ(gx::GXOPENLIB(-1, wrong.name(), &lib, nullptr, 0), gx::gxERR_LIBRARY);
  EXPECT_EQ(gx::GXOPENLIB(1, "no such library.gxl", &lib, nullptr, 0), gx::gxERR_OPEN);
  EXPECT_EQ(gx::GXOPENLIB(1, wrong.name(), &lib, nullptr, 0), gx::gxERR_LIBRARY);
  EXPECT_EQ(gx::GXOPENLIB(1, truncated.name(), &lib, nullptr, 0), gx::gxERR_READ);
  // A failed open leaves a descriptor that every call refuses with a code.
  EXPECT_EQ(gx::PCXVERIFYLIB(&lib, "a.pcx"), gx::gxERR_LIBRARY);
  EXPECT_EQ(gx::GXCLOSELIB(&lib), gx::gxERR_CLOSE);
}

TEST(Library, ReadsFromDiskAndClosesOnce) {
  const auto path = std::filesystem::temp_directory_path() / "gxkit_disk_test.gxl";
  const std::vector<uint8_t> bytes = gxtest::library({{"a.pcx", tiny_pcx(7)}});
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  gx::GXLIB lib;
  ASSERT_EQ(gx::GXOPENLIB(1, path.c_str(), &lib, nullptr, 0), 0);
  EXPECT_STREQ(lib.path, path.c_str());
  gx::GXLIBENTRY entry;
  EXPECT_EQ(gx::GXOPENFILE(&lib, "A.PCX", &entry), static_cast<int16_t>(lib.handle));
  EXPECT_EQ(uint32_t{entry.offset}, 128u + 26u);
  EXPECT_EQ(uint32_t{entry.size}, bytes.size() - 154);
  EXPECT_STREQ(entry.name, "A       .PCX");
  EXPECT_EQ(gx::GXCLOSEFILE(&lib), 0);  // the library stays open
  EXPECT_EQ(found_marker(&lib, "a.pcx"), 7);
  EXPECT_EQ(gx::GXCLOSELIB(&lib), 0);
  EXPECT_EQ(gx::GXCLOSELIB(&lib), gx::gxERR_CLOSE);  // the handle is not closed twice
  std::filesystem::remove(path);
}

// A path longer than the record's 64 bytes opens exactly the file named, never the file
// its first 64 bytes name; a FIFO, a folder or a device is no library and never waits.
TEST(Library, OpensTheNameAsGivenAndOnlyRegularFiles) {
  namespace fs = std::filesystem;
  const fs::path base = fs::temp_directory_path() / ("gxkit_open_" + std::to_string(::getpid()));
  const fs::path deep = base / std::string(60, 'd') / std::string(60, 'e');
  fs::create_directories(deep);
  const std::string long_path = (deep / "iter.gxl").string();
  const std::vector<uint8_t> bytes = gxtest::library({{"a.pcx", tiny_pcx(3)}});
  std::ofstream(long_path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // A file whose name is the long path cut to 64 bytes, which must not be the one opened.
  std::ofstream(long_path.substr(0, 64), std::ios::binary) << "not this one";
  gx::GXLIB lib;
  ASSERT_EQ(gx::GXOPENLIB(1, long_path.c_str(), &lib, nullptr, 0), 0);
  EXPECT_EQ(std::string(lib.path), long_path.substr(0, 64));
  EXPECT_EQ(found_marker(&lib, "a.pcx"), 3);
  gx::GXCLOSELIB(&lib);

  const fs::path fifo = base / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const fs::path& p : {fifo, base, fs::path("/dev/zero")}) {
    EXPECT_EQ(gx::GXOPENLIB(1, p.c_str(), &lib, nullptr, 0), gx::gxERR_OPEN) << p;
    gx::GXCLOSELIB(&lib);
  }
  fs::remove_all(base);
}

// A library cut short after it was opened: reads give what the file still holds, never
// bytes that are not there, and pictures end in a code.
TEST(Library, AFileCutShortAfterOpeningGivesShortReads) {
  namespace fs = std::filesystem;
  const fs::path path = fs::temp_directory_path() / ("gxkit_cut_" + std::to_string(::getpid()));
  // Noise, so that the picture is larger than any read-ahead and the cut is met.
  auto noise = [](int x, int y) {
    return static_cast<uint8_t>(((x * 2654435761u) ^ (y * 40503u + (x >> 3))) >> 13 & 15);
  };
  const auto pcx = gxtest::make_pcx(640, 480, noise);
  ASSERT_GT(pcx.bytes().size(), 160000u);
  const std::vector<uint8_t> bytes = gxtest::library({{"a.pcx", pcx.bytes()}});
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  gx::GXLIB lib;
  ASSERT_EQ(gx::GXOPENLIB(1, path.c_str(), &lib, nullptr, 0), 0);
  EXPECT_EQ(gx::lib_file_size(&lib), static_cast<long long>(bytes.size()));
  gx::GXLIBENTRY e;
  ASSERT_GE(gx::GXOPENFILE(&lib, "a.pcx", &e), 0);
  gx::GXCLOSEFILE(&lib);
  fs::resize_file(path, e.offset + 200);
  std::vector<uint8_t> got(e.size);
  const long n = gx::lib_read(&lib, e.offset, got.data(), got.size());
  EXPECT_GE(n, 200);
  EXPECT_LT(n, static_cast<long>(e.size));
  EXPECT_TRUE(std::equal(got.begin(), got.begin() + std::max(n, 0L), bytes.begin() + e.offset));
  gx::GXHEADER vh;
  EXPECT_EQ(gx::PCXLIBIMAGE(0, &lib, "a.pcx", &vh, -1), gx::gxERR_READ);
  gx::GXCLOSELIB(&lib);
  EXPECT_EQ(gx::lib_read(&lib, 0, got.data(), 1), -1);  // closed
  fs::remove(path);
}

TEST(Library, PlainFilesAndLibrariesBehindAnExecutable) {
  // Kind 0: names are files of their own.
  MemoryLibrary plain("plain.pcx", tiny_pcx(9));
  gx::GXLIB lib;
  ASSERT_EQ(gx::GXOPENLIB(0, "", &lib, nullptr, 0), 0);
  EXPECT_EQ(found_marker(&lib, "plain.pcx"), 9);
  EXPECT_EQ(found_marker(&lib, "absent.pcx"), gx::gxERR_OPEN);
  EXPECT_EQ(gx::GXCLOSELIB(&lib), 0);

  // Kind 2: the library follows a 1000-byte program image (2 pages, 488 bytes in the last);
  // its directory's offsets count from the library's start.
  std::vector<uint8_t> exe(1000, 0x90);
  exe[0] = 'M';
  exe[1] = 'Z';
  exe[2] = 488 & 0xFF;
  exe[3] = 488 >> 8;
  exe[4] = 2;
  exe[5] = 0;
  const std::vector<uint8_t> lib_bytes = gxtest::library({{"a.pcx", tiny_pcx(4)}});
  exe.insert(exe.end(), lib_bytes.begin(), lib_bytes.end());
  MemoryLibrary behind("program.exe", exe);
  ASSERT_EQ(gx::GXOPENLIB(2, behind.name(), &lib, nullptr, 0), 0);
  EXPECT_EQ(lib.lpos, 1000);
  gx::GXLIBENTRY entry;
  ASSERT_GE(gx::GXOPENFILE(&lib, "a.pcx", &entry), 0);
  EXPECT_EQ(uint32_t{entry.offset}, 1000u + 154u);
  EXPECT_EQ(found_marker(&lib, "a.pcx"), 4);
  gx::GXCLOSELIB(&lib);
}

TEST(Library, SharedBufferSizes) {
  static uint8_t buffer[4000];
  EXPECT_EQ(gx::GXSETBUFFER(buffer, 2047), gx::gxERR_BUFSIZE);
  EXPECT_EQ(gx::GXSETBUFFER(buffer, 1), gx::gxERR_BUFSIZE);
  EXPECT_EQ(gx::GXSETBUFFER(buffer, 2048), 0);
  EXPECT_EQ(gx::GXSETBUFFER(nullptr, 0), 0);
}

}  // namespace
