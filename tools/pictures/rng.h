// A fixed-seed generator for scattering details, so every build draws the same pictures.
#pragma once

#include <cstdint>

namespace pics {

struct Rng {
  uint32_t state = 1;
  explicit Rng(uint32_t seed) : state(seed ? seed : 1) {}
  uint32_t next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  int range(int lo, int hi) { return lo + static_cast<int>(next() % (hi - lo + 1)); }
  double unit() { return (next() & 0xFFFFFF) / 16777216.0; }
};

}  // namespace pics
