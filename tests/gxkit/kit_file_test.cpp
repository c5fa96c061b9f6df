// The kit's file reads: whatever the order and size of the reads, the bytes are the file's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "gxkit/gxkit.h"
#include "kit_file.h"
#include "tests/support/machine_fixture.h"

namespace {

using KitFile = pc::testing::MachineTest;

// Reads that start inside the window and end past it, a read larger than the window, reads
// that go back to bytes read before, and reads at and past the end; each against the bytes
// written.
TEST_F(KitFile, ReadsInAnyOrderGiveTheFilesBytes) {
  std::vector<uint8_t> bytes(300000);
  uint32_t x = 5;
  for (uint8_t& b : bytes) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 16);
  const auto path = std::filesystem::temp_directory_path() / "tess_kit_file_test.bin";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  ASSERT_EQ(std::fclose(f), 0);

  const uint16_t h = gx::file::open_read(path.c_str());
  ASSERT_NE(h, gx::file::kNoHandle);
  struct Read {
    uint64_t pos;
    size_t bytes;
  };
  const Read reads[] = {{0, 128},         {128, 24576},   {24704, 24576},   {60, 10},
                        {131000, 200},    {1000, 140000}, {5, 1},           {299990, 50},
                        {300000, 10},     {320000, 10},   {131072, 131072}, {131072, 131073},
                        {262143, 1},      {0, 300000},    {140000, 128},    {139999, 2},
                        {170000, 131072}, {131071, 1},    {131071, 2},      {250000, 131071},
                        {8100, 200},      {8191, 8192},   {8192, 8193},     {299000, 8192}};
  for (const Read& r : reads) {
    SCOPED_TRACE(testing::Message() << "at " << r.pos << " for " << r.bytes);
    std::vector<uint8_t> got(r.bytes + 1, 0xEE);
    const long n = gx::file::read_at(h, r.pos, got.data(), r.bytes);
    const size_t want = r.pos >= bytes.size() ? 0 : std::min(r.bytes, bytes.size() - r.pos);
    ASSERT_EQ(n, static_cast<long>(want));
    for (size_t i = 0; i < want; ++i) ASSERT_EQ(got[i], bytes[r.pos + i]) << "byte " << i;
    EXPECT_EQ(got[want], 0xEE) << "nothing written past what was read";
  }
  EXPECT_TRUE(gx::file::close(h));
  EXPECT_EQ(gx::file::read_at(h, 0, bytes.data(), 1), -1) << "a closed handle";
  std::filesystem::remove(path);
}

// A file still coming in: each wait brings the next 1000 bytes (the owner's buffer moves as
// it grows). A read of bytes already in never waits; one past them waits just until they are
// in; one past the end waits for the whole file and is short; the size waits for the whole.
struct Arrival {
  std::vector<uint8_t> all;
  std::vector<uint8_t> in;  // what has come, moved to a new buffer at every arrival
  gx::ArrivingFile file;
  int waits = 0;
  size_t end = 0;  // where the file stops coming: all.size(), or less when it is cut
};
Arrival arrival;

void arrive() {
  ++arrival.waits;
  const size_t upto = std::min(arrival.in.size() + 1000, arrival.end);
  std::vector<uint8_t> grown(arrival.all.begin(), arrival.all.begin() + upto);
  arrival.in.swap(grown);
  arrival.file.data = arrival.in.data();
  arrival.file.size = arrival.in.size();
  arrival.file.complete = upto == arrival.end;
}

TEST_F(KitFile, AFileStillComingInIsReadAsItArrives) {
  for (const size_t end : {size_t{10500}, size_t{4200}}) {
    SCOPED_TRACE(testing::Message() << "the file stops coming at " << end);
    arrival = Arrival{};
    arrival.all.resize(10500);
    for (size_t i = 0; i < arrival.all.size(); ++i) arrival.all[i] = static_cast<uint8_t>(i * 7);
    arrival.end = end;
    arrival.file.wait = arrive;
    arrive();  // the first 1000 bytes are in before the file is opened
    arrival.waits = 0;
    gx::set_arriving_file("arriving.bin", &arrival.file);
    const uint16_t h = gx::file::open_read("arriving.bin");
    ASSERT_NE(h, gx::file::kNoHandle);
    struct Read {
      uint64_t pos;
      size_t bytes;
      int waits;  // the waits it takes, counted from the start
    };
    const Read reads[] = {{0, 1000, 0}, {500, 2500, 2}, {2000, 1000, 2}, {3000, 1, 3},
                          {9000, 2000, end == 10500 ? 10 : 4}};
    for (const Read& r : reads) {
      SCOPED_TRACE(testing::Message() << "at " << r.pos << " for " << r.bytes);
      std::vector<uint8_t> got(r.bytes, 0xEE);
      const long n = gx::file::read_at(h, r.pos, got.data(), r.bytes);
      const size_t want = r.pos >= end ? 0 : std::min(r.bytes, end - r.pos);
      ASSERT_EQ(n, static_cast<long>(want));
      for (size_t i = 0; i < want; ++i) ASSERT_EQ(got[i], arrival.all[r.pos + i]) << "byte " << i;
      EXPECT_EQ(arrival.waits, r.waits);
    }
    EXPECT_EQ(gx::file::size(h), static_cast<long long>(end));
    EXPECT_TRUE(gx::file::close(h));
    gx::set_arriving_file("arriving.bin", nullptr);
    EXPECT_EQ(gx::file::open_read("arriving.bin"), gx::file::kNoHandle) << "removed";
  }
}

TEST_F(KitFile, TheSizeOfAFileStillComingInIsItsWholeSize) {
  arrival = Arrival{};
  arrival.all.assign(5500, 1);
  arrival.end = arrival.all.size();
  arrival.file.wait = arrive;
  arrive();
  arrival.waits = 0;
  gx::set_arriving_file("arriving.bin", &arrival.file);
  const uint16_t h = gx::file::open_read("arriving.bin");
  ASSERT_NE(h, gx::file::kNoHandle);
  EXPECT_EQ(gx::file::size(h), 5500);
  EXPECT_EQ(arrival.waits, 5);
  EXPECT_TRUE(gx::file::close(h));
  gx::set_arriving_file("arriving.bin", nullptr);
}

}  // namespace
