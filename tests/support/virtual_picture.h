// A virtual picture of the kit filled from a function of (x, y), for the kit's tests: the
// planes written bit by bit, so the kit's own drawing is not what fills it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "gxkit/gxkit.h"

namespace gx::testing {

struct Picture {
  gx::GXHEADER vh;
  Picture(int16_t type, int w, int h, uint8_t (*pixel)(int, int)) {
    EXPECT_EQ(gx::GXCREATEVIRTUAL(0, &vh, type, int16_t(w), int16_t(h)), 0);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const uint8_t v = pixel(x, y);
        for (int p = 0; p < vh.nplanes; ++p) {
          uint8_t* line = vh.vptr + (y * vh.nplanes + p) * vh.bplin;
          if ((v >> p) & 1) line[x / 8] |= uint8_t(0x80 >> (x % 8));
        }
      }
    }
  }
  ~Picture() { gx::GXDESTROYVIRTUAL(&vh); }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;
};

inline uint8_t diagonal(int x, int y) {
  return uint8_t(1 + (x + 2 * y) % 15);  // never 0, so untouched screen shows
}

}  // namespace gx::testing
