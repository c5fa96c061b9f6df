// Eight output pixels a step: their input pixels fetched by one load and a permute (or a
// gather where they do not lie within eight), the four channels of each widened to 16-bit
// lanes, mixed, and narrowed again.
#include "scaler_vector.h"

#include "machine/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace pc {

namespace {

// Tested once, before main as a rule. The functions below are compiled for AVX2 whatever the
// build's flags, so they may run only where this is true. Until this initializer has run it reads
// false, which an initializer in another source file could see.
const bool kAvx2 = cpu_has_avx2();

// With `base` at 0 or more, `index` counts from `base` and the permute uses only its low three
// bits, so it must be 0 to 7. The load reads all of src[base] to src[base + 7], even pixels that
// no lane takes. With a negative `base`, `index` counts from the row's start.
__attribute__((target("avx2"))) inline __m256i first_pixels(const uint32_t* src, const Octet& o) {
  const __m256i index = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(o.index));
  if (o.base >= 0) {
    const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + o.base));
    return _mm256_permutevar8x32_epi32(px, index);
  }
  return _mm256_i32gather_epi32(reinterpret_cast<const int*>(src), index, 4);
}

// Shifting the load by one pixel lets the same `index` pick each lane's right-hand neighbour. It
// reads up to src[base + 8], one pixel further than first_pixels, so that one must be readable
// too.
__attribute__((target("avx2"))) inline __m256i second_pixels(const uint32_t* src, int src_w,
                                                             const Octet& o) {
  const __m256i index = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(o.index));
  if (o.base >= 0) {
    const __m256i px = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + o.base + 1));
    return _mm256_permutevar8x32_epi32(px, index);
  }
  // The pixel after the row's last is the last, as in the plain loop.
  const __m256i next =
      _mm256_min_epi32(_mm256_add_epi32(index, _mm256_set1_epi32(1)), _mm256_set1_epi32(src_w - 1));
  return _mm256_i32gather_epi32(reinterpret_cast<const int*>(src), next, 4);
}

// (a * (256 - w) + b * w + 128) >> 8 in each 16-bit lane; at most 255 * 256 + 128, so the
// sum never leaves the lane.
__attribute__((target("avx2"))) inline __m256i mix16(__m256i a, __m256i b, __m256i wb) {
  const __m256i wa = _mm256_sub_epi16(_mm256_set1_epi16(256), wb);
  const __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(a, wa), _mm256_mullo_epi16(b, wb));
  // The shift is a logical one because sums above 32767 have the lane's top bit set. With a = 100,
  // b = 200 and w = 64: 19200 + 12800 + 128 = 32128, and shifted by 8 that is 125.
  return _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_set1_epi16(128)), 8);
}

}  // namespace

bool vector_scaler_available() {
  return kAvx2;
}

namespace scaler_vector {

__attribute__((target("avx2"))) void repeat_row(const uint32_t* src, int, const Octet* octets,
                                                int count, uint32_t* out) {
  for (int k = 0; k < count; ++k) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * k), first_pixels(src, octets[k]));
  }
}

__attribute__((target("avx2"))) void blend_row(const uint32_t* src, int src_w, const Octet* octets,
                                               int count, uint32_t* out) {
  const __m256i zero = _mm256_setzero_si256();
  for (int k = 0; k < count; ++k) {
    const Octet& o = octets[k];
    const __m256i a = first_pixels(src, o);
    const __m256i b = second_pixels(src, src_w, o);
    // The weights lie in unpack order, four lanes a pixel: pixel 5 begins at lane 0 + 8 + 4 = 12,
    // in the first load, and pixel 2 at lane 16, in the second.
    const __m256i w_lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(o.weight));
    const __m256i w_hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(o.weight + 16));
    const __m256i lo = mix16(_mm256_unpacklo_epi8(a, zero), _mm256_unpacklo_epi8(b, zero), w_lo);
    const __m256i hi = mix16(_mm256_unpackhi_epi8(a, zero), _mm256_unpackhi_epi8(b, zero), w_hi);
    // The pack works within 128-bit halves as the unpacks do, so it restores the pixel order
    // without a further permute. No lane exceeds 255, so its saturation changes nothing.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * k), _mm256_packus_epi16(lo, hi));
  }
}

__attribute__((target("avx2"))) void blend_bytes(const uint8_t* a, const uint8_t* b, unsigned w,
                                                 uint8_t* out, size_t n) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i wb = _mm256_set1_epi16(static_cast<int16_t>(w));
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i));
    const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
    const __m256i lo = mix16(_mm256_unpacklo_epi8(va, zero), _mm256_unpacklo_epi8(vb, zero), wb);
    const __m256i hi = mix16(_mm256_unpackhi_epi8(va, zero), _mm256_unpackhi_epi8(vb, zero), wb);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(lo, hi));
  }
  // The bytes left over, by the same formula, so that no seam shows: with n = 100, three vector
  // steps do 96 and this loop does 4.
  for (; i < n; ++i) out[i] = static_cast<uint8_t>((a[i] * (256 - w) + b[i] * w + 128) >> 8);
}

}  // namespace scaler_vector

}  // namespace pc

#endif
