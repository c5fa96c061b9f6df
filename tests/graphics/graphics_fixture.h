// A machine with the fake back end for the graphics library's tests, and readers of the
// card that do not go through the library.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "dos/dos.h"
#include "graphics/graphics.h"
#include "machine/machine.h"
#include "tests/support/machine_fixture.h"

namespace gfxtest {

// A pixel as the library lays it out (80 bytes a line from offset 0), read and written
// straight on the card.
inline uint8_t px(int x, int y) {
  return pc::machine().video.get_pixel(0, 80, x, y);
}
inline void put(int x, int y, uint8_t c) {
  pc::machine().video.put_pixel(0, 80, x, y, c);
}

// Time moves one cycle a reading; drawn work is added up.
class GraphicsTest : public pc::testing::MachineTest {
 protected:
  GraphicsTest() { backend.cycles_per_read = 1; }

  void TearDown() override {
    graphics::closegraph();
    MachineTest::TearDown();
  }

  void open(int16_t driver, int16_t mode) { graphics::initgraph(&driver, &mode, ""); }
  void open_ega() { open(graphics::EGA, graphics::EGAHI); }

  // All four planes, to compare whole memory before and after.
  static std::vector<uint8_t> planes() {
    std::vector<uint8_t> v(4 * pc::VideoCard::kPlaneBytes);
    for (int k = 0; k < 4; ++k)
      std::copy(pc::machine().video.plane(k),
                pc::machine().video.plane(k) + pc::VideoCard::kPlaneBytes,
                v.begin() + static_cast<long>(k) * pc::VideoCard::kPlaneBytes);
    return v;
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
