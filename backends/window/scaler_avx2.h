// The scaler's AVX2 path: the same arithmetic as the plain one, eight pixels a step; only
// where vector_scaler_available().
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc::sdl {

// Eight output pixels of an axis that grows: where each takes its input pixel and, for a
// blend, how much of the pixel after it. With `base` 0 or more, `index` counts from input
// pixel `base` (0..7) and the eight input pixels from there (and the one after, for a blend)
// lie in the row, so that one load and a permute fetch them; with `base` -1, `index` names
// the input pixels themselves and they are gathered.
struct Octet {
  int32_t base = -1;
  int32_t index[8] = {};
  // The weight of each output pixel's second input pixel, four lanes a pixel, in the order
  // the bytes of pixels 0, 1, 4, 5 and then 2, 3, 6, 7 widen to 16-bit lanes.
  uint16_t weight[32] = {};
};

bool vector_scaler_available();

namespace avx2 {

// out[8 k + i] = src[the input pixel of octet k's pixel i], for `count` octets.
void repeat_row(const uint32_t* src, int src_w, const Octet* octets, int count, uint32_t* out);
// The same, each output pixel mixed with the input pixel after its own by its weight.
void blend_row(const uint32_t* src, int src_w, const Octet* octets, int count, uint32_t* out);
// out = a * (256 - w) / 256 + b * w / 256, rounded, byte by byte over `n` bytes.
void blend_bytes(const uint8_t* a, const uint8_t* b, unsigned w, uint8_t* out, size_t n);

}  // namespace avx2

}  // namespace pc::sdl
