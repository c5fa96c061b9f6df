// The scaler's vector path in the page: WebAssembly's 128-bit SIMD, the plain loops' results
// four pixels a step. An axis that grows by 5:4, 5:2 or 3:2 (640 to 800, 1600 or 960) or by a
// whole multiple up to four has a kernel of its own, whose shuffles are constants (one
// instruction each, where a byte swizzle costs several) and whose blends, all whole quarters,
// are byte averages. Any other size: four output pixels of an axis that grows take at most four
// input pixels from the first one's, one load, and one byte swizzle puts each output pixel's
// four bytes in place (and one more of each, from the pixel after, for a blend). A blend by any
// weight mixes the even and the odd bytes in 16-bit lanes where they lie, by 16-bit multiplies
// (which V8 makes one instruction each, where it expands a rounding Q15 multiply).
#include "scaler_vector.h"

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>

#include <cstring>
#include <iterator>
#include <utility>

namespace pc {

namespace {

// An axis that grows by a fixed ratio whose every blend is a whole number of quarters (5:4, 640
// to 800; 5:2, 640 to 1600; 3:2, 640 to 960; a whole multiple, with none) repeats one pattern
// each `in` input pixels: `out` output pixels, whole vectors of four. Each vector's pixels take
// from four input pixels at `offset`, within the period; `first` counts from there, and
// `quarter` is the weight of the pixel after the first in quarters (0: none).
struct Period {
  int in = 0;
  int out = 0;
  int offset[8] = {};
  int first[32] = {};
  int quarter[32] = {};
};

// The period of an axis of `in` pixels shown as `out`, by area, as axis_taps weighs it; a
// ratio that fits no period stops the build.
constexpr Period period_of(int in, int out) {
  Period p{in, out};
  if (out % 4 != 0 || out / 4 > 8 || in < 4 || in > out) throw "no period";
  for (int j = 0; j < out; ++j) {
    // In units of 1/out of an input pixel, output pixel j spans [j * in, (j + 1) * in).
    const int first = j * in / out;
    const int past = (j + 1) * in - (first + 1) * out;  // how much of the pixel after it
    if (past > 0 && past * 4 % in != 0) throw "a blend of other than quarters";
    p.first[j] = first;
    p.quarter[j] = past > 0 ? past * 4 / in : 0;
  }
  for (int v = 0; v < out / 4; ++v) {
    const int offset = p.first[4 * v] < in - 4 ? p.first[4 * v] : in - 4;
    p.offset[v] = offset;
    for (int i = 4 * v; i < 4 * v + 4; ++i) {
      p.first[i] -= offset;
      if (p.first[i] < 0 || p.first[i] + (p.quarter[i] > 0 ? 1 : 0) > 3) throw "past four";
    }
  }
  return p;
}

constexpr Period kGrow5To4 = period_of(16, 20);
constexpr Period kGrow5To2 = period_of(8, 20);
constexpr Period kGrow3To2 = period_of(8, 12);
// The whole multiples, which only repeat.
constexpr Period kSame = period_of(4, 4);
constexpr Period kTwice = period_of(8, 16);
constexpr Period kThrice = period_of(4, 12);
constexpr Period kFourTimes = period_of(4, 16);

// Output vector v of a period, from the period's input pixels at `src`. The lanes are
// constants, so that each shuffle is one instruction. With a the first input pixel and b the
// one after: a half is the rounding average (a + b + 1) >> 1; three quarters of b,
// (a + 3 b + 2) >> 2, is the rounding average of b and the truncating average of a and b
// (the rounding one less the lost low bit), and one quarter likewise with a: the plain loops'
// (a * (256 - w) + b * w + 128) >> 8 exactly, for w a multiple of 64.
template <const Period& P, int v>
inline void period_vector(const uint32_t* src, uint32_t* out) {
  constexpr int j = 4 * v;
  constexpr int a0 = P.first[j], a1 = P.first[j + 1], a2 = P.first[j + 2], a3 = P.first[j + 3];
  constexpr int b0 = a0 + (P.quarter[j] > 0), b1 = a1 + (P.quarter[j + 1] > 0),
                b2 = a2 + (P.quarter[j + 2] > 0), b3 = a3 + (P.quarter[j + 3] > 0);
  // Which of a (0), the half (1) or the quarters (2) each lane takes.
  constexpr int k0 = P.quarter[j] == 0 ? 0 : P.quarter[j] == 2 ? 1 : 2;
  constexpr int k1 = P.quarter[j + 1] == 0 ? 0 : P.quarter[j + 1] == 2 ? 1 : 2;
  constexpr int k2 = P.quarter[j + 2] == 0 ? 0 : P.quarter[j + 2] == 2 ? 1 : 2;
  constexpr int k3 = P.quarter[j + 3] == 0 ? 0 : P.quarter[j + 3] == 2 ? 1 : 2;
  const v128_t x = wasm_v128_load(src + P.offset[v]);
  const v128_t a = wasm_i32x4_shuffle(x, x, a0, a1, a2, a3);
  if constexpr (k0 == 0 && k1 == 0 && k2 == 0 && k3 == 0) {
    wasm_v128_store(out + j, a);
    return;
  } else {
    const v128_t b = wasm_i32x4_shuffle(x, x, b0, b1, b2, b3);
    const v128_t half = wasm_u8x16_avgr(a, b);
    v128_t r = wasm_i32x4_shuffle(a, half, k0 == 1 ? 4 : 0, k1 == 1 ? 5 : 1, k2 == 1 ? 6 : 2,
                                  k3 == 1 ? 7 : 3);
    if constexpr (k0 == 2 || k1 == 2 || k2 == 2 || k3 == 2) {
      const v128_t truncated =
          wasm_i8x16_sub(half, wasm_v128_and(wasm_v128_xor(a, b), wasm_i8x16_splat(1)));
      // The pixel that three quarters or one quarter goes to: b or a.
      const v128_t near =
          wasm_i32x4_shuffle(x, x, P.quarter[j] == 3 ? b0 : a0, P.quarter[j + 1] == 3 ? b1 : a1,
                             P.quarter[j + 2] == 3 ? b2 : a2, P.quarter[j + 3] == 3 ? b3 : a3);
      const v128_t quarters = wasm_u8x16_avgr(truncated, near);
      r = wasm_i32x4_shuffle(r, quarters, k0 == 2 ? 4 : 0, k1 == 2 ? 5 : 1, k2 == 2 ? 6 : 2,
                             k3 == 2 ? 7 : 3);
    }
    wasm_v128_store(out + j, r);
  }
}

template <const Period& P, int... v>
inline void period_block(const uint32_t* src, uint32_t* out, std::integer_sequence<int, v...>) {
  (period_vector<P, v>(src, out), ...);
}

template <const Period& P>
void periods_across(const uint32_t* src, int blocks, uint32_t* out) {
  for (int k = 0; k < blocks; ++k) {
    period_block<P>(src + k * P.in, out + k * P.out, std::make_integer_sequence<int, P.out / 4>{});
  }
}

struct Kernel {
  const Period* period;
  void (*row)(const uint32_t* src, int blocks, uint32_t* out);
};
constexpr Kernel kKernels[] = {
    {&kGrow5To4, periods_across<kGrow5To4>},   {&kGrow5To2, periods_across<kGrow5To2>},
    {&kGrow3To2, periods_across<kGrow3To2>},   {&kSame, periods_across<kSame>},
    {&kTwice, periods_across<kTwice>},         {&kThrice, periods_across<kThrice>},
    {&kFourTimes, periods_across<kFourTimes>},
};

// Four pixels of `a` mixed with four of `b`, (a * (256 - w) + b * w + 128) >> 8 in each byte,
// w in 1/256ths: the even bytes in the low halves of 16-bit lanes and the odd ones in the
// high halves, each mixed where it lies, so that nothing is widened or narrowed (a sum is at
// most 255 * 256 + 128 and never leaves its lane). `w` holds each pixel's weight in its two
// lanes.
inline v128_t mix_pixels(v128_t a, v128_t b, v128_t w) {
  const v128_t low = wasm_i16x8_splat(0x00FF);
  const v128_t half = wasm_i16x8_splat(128);
  const v128_t v = wasm_i16x8_sub(wasm_i16x8_splat(kFullWeight), w);
  const v128_t even = wasm_i16x8_add(wasm_i16x8_mul(wasm_v128_and(a, low), v),
                                     wasm_i16x8_mul(wasm_v128_and(b, low), w));
  const v128_t odd = wasm_i16x8_add(wasm_i16x8_mul(wasm_u16x8_shr(a, 8), v),
                                    wasm_i16x8_mul(wasm_u16x8_shr(b, 8), w));
  return wasm_v128_or(wasm_u16x8_shr(wasm_i16x8_add(even, half), 8),
                      wasm_v128_andnot(wasm_i16x8_add(odd, half), low));
}

}  // namespace

bool vector_scaler_available() {
  return true;
}

namespace scaler_vector {

void repeat_row(const uint32_t* src, int, const Octet* octets, int count, uint32_t* out) {
  for (int k = 0; k < count; ++k) {
    const Octet& o = octets[k];
    uint32_t* to = out + 8 * k;
    if (o.base < 0) {
      for (int i = 0; i < 8; ++i) to[i] = src[o.index[i]];
      continue;
    }
    for (int q = 0; q < 2; ++q) {
      const v128_t px = wasm_v128_load(src + o.base + o.index[4 * q]);
      wasm_v128_store(to + 4 * q, wasm_i8x16_swizzle(px, wasm_v128_load(o.pick + 16 * q)));
    }
  }
}

void blend_row(const uint32_t* src, int src_w, const Octet* octets, int count, uint32_t* out) {
  for (int k = 0; k < count; ++k) {
    const Octet& o = octets[k];
    uint32_t* to = out + 8 * k;
    if (o.base < 0) {
      // The pixel after the row's last is the last, as in the plain loop.
      for (int i = 0; i < 8; ++i) {
        const int32_t first = o.index[i];
        to[i] = blend_pixel(src[first], src[first + 1 < src_w ? first + 1 : src_w - 1],
                            o.weight[octet_weight_lane(i)] / kOctetWeightUnit);
      }
      continue;
    }
    for (int q = 0; q < 2; ++q) {
      const uint32_t* px = src + o.base + o.index[4 * q];
      const v128_t picks = wasm_v128_load(o.pick + 16 * q);
      const v128_t a = wasm_i8x16_swizzle(wasm_v128_load(px), picks);
      const v128_t b = wasm_i8x16_swizzle(wasm_v128_load(px + 1), picks);
      wasm_v128_store(to + 4 * q, mix_pixels(a, b, wasm_v128_load(o.weight + 8 * q)));
    }
  }
}

int period_kernel(const AxisTaps& x, int src_w, int dst_w, int* blocks, int* pixels) {
  for (int kernel = 0; kernel < static_cast<int>(std::size(kKernels)); ++kernel) {
    const Period& p = *kKernels[kernel].period;
    if (int64_t{dst_w} * p.in != int64_t{src_w} * p.out) continue;
    const int whole = dst_w / p.out;
    bool same = whole > 0;
    for (int j = 0; same && j < whole * p.out; ++j) {
      const int i = j % p.out;
      const int quarter = p.quarter[i];
      const uint16_t* w = &x.weight[static_cast<size_t>(j) * kMaxTaps];
      same = x.first[j] == j / p.out * p.in + p.offset[i / 4] + p.first[i] &&
             x.count[j] == (quarter > 0 ? 2 : 1) && w[0] == kFullWeight - 64 * quarter &&
             (quarter == 0 || w[1] == 64 * quarter);
    }
    if (!same) continue;
    *blocks = whole;
    *pixels = whole * p.out;
    return kernel;
  }
  return -1;
}

void period_row(int kernel, const uint32_t* src, int blocks, uint32_t* out) {
  kKernels[kernel].row(src, blocks, out);
}

void blend_bytes(const uint8_t* a, const uint8_t* b, unsigned w, uint8_t* out, size_t n) {
  if (w >= kFullWeight) {
    std::memcpy(out, b, n);
    return;
  }
  const v128_t wb = wasm_i16x8_splat(static_cast<int16_t>(w));
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    wasm_v128_store(out + i, mix_pixels(wasm_v128_load(a + i), wasm_v128_load(b + i), wb));
  }
  for (; i < n; ++i) out[i] = static_cast<uint8_t>((a[i] * (256 - w) + b[i] * w + 128) >> 8);
}

}  // namespace scaler_vector

}  // namespace pc

#endif
