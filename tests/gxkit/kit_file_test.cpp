// The kit's file reads: whatever the order and size of the reads, the bytes are the file's.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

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

}  // namespace
