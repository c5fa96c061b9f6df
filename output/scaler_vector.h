// The scaler's vector path: the same arithmetic as the plain one, eight pixels a step; only
// where vector_scaler_available(). AVX2 natively (scaler_avx2.cpp), WebAssembly's 128-bit
// SIMD in the page (scaler_simd128.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

#include "output/scaler.h"

namespace pc {

// Where the weight of an octet's pixel `i` (0..7) begins in Octet::weight: AVX2 widens the
// bytes of pixels 0, 1, 4, 5 and then 2, 3, 6, 7 (its unpacks work within 128-bit halves);
// 128 bits mix a pixel's even bytes and odd bytes in 16-bit lanes where they lie, two lanes a
// pixel (kOctetWeightLanes), pixels 0 to 3 and then 4 to 7.
// The weights are in 1/256ths (kOctetWeightUnit).
#if defined(__x86_64__) || defined(__i386__)
constexpr int octet_weight_lane(int i) {
  return (i % 4) / 2 * 16 + i / 4 * 8 + i % 2 * 4;
}
inline constexpr int kOctetWeightLanes = 4;
#else
constexpr int octet_weight_lane(int i) {
  return i * 2;
}
inline constexpr int kOctetWeightLanes = 2;
#endif
inline constexpr int kOctetWeightUnit = 1;

// Two pixels mixed, all four channels at once in two words of two 16-bit lanes: the plain
// loops' arithmetic, which every path gives for a pixel of its own.
inline uint32_t blend_pixel(uint32_t a, uint32_t b, uint32_t w) {
  const uint32_t v = kFullWeight - w;
  const uint32_t rb = ((a & 0xFF00FFu) * v + (b & 0xFF00FFu) * w + 0x800080u) >> 8 & 0xFF00FFu;
  const uint32_t ag =
      ((a >> 8 & 0xFF00FFu) * v + (b >> 8 & 0xFF00FFu) * w + 0x800080u) & 0xFF00FF00u;
  return rb | ag;
}

namespace scaler_vector {

// out[8 k + i] = src[the input pixel of octet k's pixel i], for `count` octets.
void repeat_row(const uint32_t* src, int src_w, const Octet* octets, int count, uint32_t* out);
// The same, each output pixel mixed with the input pixel after its own by its weight.
void blend_row(const uint32_t* src, int src_w, const Octet* octets, int count, uint32_t* out);
// out = a * (256 - w) / 256 + b * w / 256, rounded, byte by byte over `n` bytes.
void blend_bytes(const uint8_t* a, const uint8_t* b, unsigned w, uint8_t* out, size_t n);

#if defined(__wasm_simd128__)
// The page's own kernels for an axis that grows by 5:4, 5:2 or 3:2, whose blends are all whole
// quarters, or by a whole multiple up to four: the kernel whose taps are `x`'s (-1: none), and
// how many of its periods the row holds whole and their output pixels; the rest of the row is
// the plain loops'.
int period_kernel(const AxisTaps& x, int src_w, int dst_w, int* blocks, int* pixels);
// The output pixels of `blocks` whole periods of `kernel`, exactly.
void period_row(int kernel, const uint32_t* src, int blocks, uint32_t* out);
#endif

}  // namespace scaler_vector

}  // namespace pc
