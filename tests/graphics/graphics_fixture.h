// A machine with a trivial back end for the graphics library's tests, and readers of the
// card that do not go through the library.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/machine.h"

namespace gfxtest {

// Time moves one cycle a reading; drawn work is added up.
class TinyBackend : public pc::Backend {
 public:
  uint64_t cycles = 0;
  uint64_t drawn = 0;
  uint64_t now() override { return ++cycles; }
  void clock_polled() override {}
  void sleep_until(uint64_t c) override {
    if (c > cycles) cycles = c;
  }
  void keyboard_polled() override {}
  void wait_key() override { throw pc::ProgramExit{3}; }
  void drew(uint32_t units) override { drawn += units; }
};

// A pixel as the library lays it out (80 bytes a line from offset 0), read and written
// straight on the card.
inline uint8_t px(int x, int y) {
  return pc::machine().video.get_pixel(0, 80, x, y);
}
inline void put(int x, int y, uint8_t c) {
  pc::machine().video.put_pixel(0, 80, x, y, c);
}

class GraphicsTest : public ::testing::Test {
 protected:
  TinyBackend backend;
  std::FILE* trace_file = nullptr;

  void SetUp() override {
    pc::machine().attach(&backend);
    pc::machine().reset();
    trace_file = std::tmpfile();
    pc::machine().set_trace(trace_file);
  }
  void TearDown() override {
    dos::closegraph();
    pc::machine().set_trace(nullptr);
    pc::machine().attach(nullptr);
    if (trace_file != nullptr) std::fclose(trace_file);
  }

  void open(int16_t driver, int16_t mode) { dos::initgraph(&driver, &mode, ""); }
  void open_ega() { open(dos::EGA, dos::EGAHI); }

  // All four planes, to compare whole memory before and after.
  static std::vector<uint8_t> planes() {
    std::vector<uint8_t> v(4 * pc::VideoCard::kPlaneBytes);
    for (int k = 0; k < 4; ++k)
      std::copy(pc::machine().video.plane(k),
                pc::machine().video.plane(k) + pc::VideoCard::kPlaneBytes,
                v.begin() + static_cast<long>(k) * pc::VideoCard::kPlaneBytes);
    return v;
  }

  std::string trace_text() {
    std::fflush(trace_file);
    std::rewind(trace_file);
    std::string text;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, trace_file)) > 0) text.append(buffer, n);
    return text;
  }
};

// Pixels of a w x h screen region, row by row, read straight from the card.
inline std::vector<uint8_t> region(int l, int t, int r, int b) {
  std::vector<uint8_t> out;
  for (int y = t; y <= b; ++y)
    for (int x = l; x <= r; ++x) out.push_back(pc::machine().video.get_pixel(0, 80, x, y));
  return out;
}

}  // namespace gfxtest
