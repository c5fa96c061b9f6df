#include "planar.h"

#include <cstring>

#include "machine/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TESS_PLANAR_AVX2 1
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#define TESS_PLANAR_SIMD128 1
#endif

namespace pc::planar {

#if TESS_PLANAR_SIMD128
// The page's loops take their constants from memory that the compiler cannot see into (the
// variable is the program's, not this file's): loaded once, they stay in registers, where a
// constant written into the code would be built again at every use by the browser's compiler.
struct Simd128Constants {
  v128_t m55, m33, m0f;  // the bit swaps' masks, and a nibble's
};
Simd128Constants g_simd128 = {wasm_i8x16_const_splat(0x55), wasm_i8x16_const_splat(0x33),
                              wasm_i8x16_const_splat(0x0F)};
#endif

namespace {

#if TESS_PLANAR_AVX2

// Bit k of 32 colour numbers, from four bytes of plane k: `spread` puts a plane byte in
// each byte of the register (from the broadcast bytes, as the byte shuffle stays within
// halves) and `bit` picks the pixel it holds there, which sets the pixels' order.
__attribute__((target("avx2"))) inline __m256i plane32(const uint8_t* plane, size_t i, int k,
                                                       __m256i spread, __m256i bit) {
  int32_t four;
  std::memcpy(&four, plane + i, 4);
  const __m256i bytes = _mm256_shuffle_epi8(_mm256_set1_epi32(four), spread);
  const __m256i on = _mm256_cmpeq_epi8(_mm256_and_si256(bytes, bit), bit);
  return _mm256_and_si256(on, _mm256_set1_epi8(static_cast<char>(1 << k)));
}

__attribute__((target("avx2"))) inline __m256i indices32(const uint8_t* const p[4], size_t i,
                                                         __m256i spread, __m256i bit) {
  return _mm256_or_si256(
      _mm256_or_si256(plane32(p[0], i, 0, spread, bit), plane32(p[1], i, 1, spread, bit)),
      _mm256_or_si256(plane32(p[2], i, 2, spread, bit), plane32(p[3], i, 3, spread, bit)));
}

__attribute__((target("avx2"))) void to_indices_avx2(const uint8_t* const p[4], size_t bytes,
                                                     uint8_t* out) {
  // In pixel order: bytes 0 and 1 in the low half, 2 and 3 in the high one.
  const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2,
                                          2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3);
  const __m256i bit = _mm256_set1_epi64x(0x0102040810204080ll);
  size_t i = 0;
  for (; i + 4 <= bytes; i += 4)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * i), indices32(p, i, spread, bit));
  if (i < bytes) {
    const uint8_t* const rest[4] = {p[0] + i, p[1] + i, p[2] + i, p[3] + i};
    to_indices_plain(rest, bytes - i, out + 8 * i);
  }
}

__attribute__((target("avx2"))) void to_argb_avx2(const uint8_t* const p[4], size_t bytes,
                                                  const ArgbTable& table, uint32_t* out) {
  const __m256i tb = _mm256_load_si256(reinterpret_cast<const __m256i*>(table.lane[0]));
  const __m256i tg = _mm256_load_si256(reinterpret_cast<const __m256i*>(table.lane[1]));
  const __m256i tr = _mm256_load_si256(reinterpret_cast<const __m256i*>(table.lane[2]));
  const __m256i alpha = _mm256_set1_epi8(static_cast<char>(0xFF));
  // Pixels 0-3, 8-11, 16-19, 24-27 in the low half and the four after each in the high one,
  // so that the interleaving below, which works within halves, leaves eight pixels in order
  // in each register.
  const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 0, 0, 0,
                                          0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3);
  const __m256i bit = _mm256_setr_epi32(0x10204080, 0x10204080, 0x10204080, 0x10204080, 0x01020408,
                                        0x01020408, 0x01020408, 0x01020408);
  size_t i = 0;
  for (; i + 4 <= bytes; i += 4) {
    const __m256i idx = indices32(p, i, spread, bit);
    const __m256i b = _mm256_shuffle_epi8(tb, idx);
    const __m256i g = _mm256_shuffle_epi8(tg, idx);
    const __m256i r = _mm256_shuffle_epi8(tr, idx);
    const __m256i bg_lo = _mm256_unpacklo_epi8(b, g), bg_hi = _mm256_unpackhi_epi8(b, g);
    const __m256i ra_lo = _mm256_unpacklo_epi8(r, alpha), ra_hi = _mm256_unpackhi_epi8(r, alpha);
    __m256i* o = reinterpret_cast<__m256i*>(out + 8 * i);
    _mm256_storeu_si256(o, _mm256_unpacklo_epi16(bg_lo, ra_lo));  // pixels 0-7
    _mm256_storeu_si256(o + 1, _mm256_unpackhi_epi16(bg_lo, ra_lo));
    _mm256_storeu_si256(o + 2, _mm256_unpacklo_epi16(bg_hi, ra_hi));
    _mm256_storeu_si256(o + 3, _mm256_unpackhi_epi16(bg_hi, ra_hi));
  }
  if (i < bytes) {
    const uint8_t* const rest[4] = {p[0] + i, p[1] + i, p[2] + i, p[3] + i};
    to_argb_plain(rest, bytes - i, table, out + 8 * i);
  }
}

const bool kAvx2 = cpu_has_avx2();

#elif TESS_PLANAR_SIMD128

// The page's forms, in WebAssembly's 128-bit vectors: every browser that runs the page has
// them, so there is nothing to ask. The colour numbers come from bit swaps between the planes,
// 128 pixels a step, rather than the spread above, which at half the width took twice the
// steps of AVX2's.

// Keeps the compiler from merging the steps around it: each step alone is one instruction
// of the processor once the browser has compiled it, the merged ones are not.
inline v128_t opaque(v128_t v) {
  __asm__("" : "+r"(v));
  return v;
}

// Trades the bits of `a` that `mask` names, moved down by `shift`, with those `mask` names in
// `b` (the swap of a planar-to-chunky conversion). Bits that the 16-bit shifts move across a
// byte fall outside the mask.
template <int kShift>
inline void swap_bits(v128_t& a, v128_t& b, v128_t mask) {
  const v128_t t = wasm_v128_and(wasm_v128_xor(wasm_u16x8_shr(a, kShift), b), mask);
  b = wasm_v128_xor(b, t);
  a = wasm_v128_xor(a, wasm_i16x8_shl(t, kShift));
}

// 128 colour numbers from sixteen bytes of each plane, in eight vectors in pixel order.
// Two rounds of bit swaps leave in each byte two pixels' numbers, a nibble each: with bit
// 7 - q of a plane byte the pixel q of its eight, the bytes of p0 hold pixels 3 (high nibble)
// and 7, p2 pixels 1 and 5, p1 pixels 2 and 6, p3 pixels 0 and 4.
struct Indices128 {
  v128_t v[8];
};

// The same numbers before they are put in pixel order, a quarter at a time: of the quarter's
// four plane bytes, pixels 0-3 in the high nibbles of `quad(j)` (four bytes a plane byte) and
// 4-7 in the low ones.
struct Quads128 {
  v128_t d_lo, d_hi, c_lo, c_hi;
  v128_t quad(int j) const {
    const v128_t d = j < 2 ? d_lo : d_hi, c = j < 2 ? c_lo : c_hi;
    return (j & 1) ? opaque(wasm_i16x8_shuffle(d, c, 4, 12, 5, 13, 6, 14, 7, 15))
                   : opaque(wasm_i16x8_shuffle(d, c, 0, 8, 1, 9, 2, 10, 3, 11));
  }
};

inline Quads128 quads128(const uint8_t* const p[4], size_t i, const Simd128Constants& k) {
  v128_t p0 = wasm_v128_load(p[0] + i), p1 = wasm_v128_load(p[1] + i);
  v128_t p2 = wasm_v128_load(p[2] + i), p3 = wasm_v128_load(p[3] + i);
  swap_bits<1>(p0, p1, k.m55);
  swap_bits<1>(p2, p3, k.m55);
  swap_bits<2>(p0, p2, k.m33);
  swap_bits<2>(p1, p3, k.m33);
  return {
      opaque(wasm_i8x16_shuffle(p3, p2, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23)),
      opaque(
          wasm_i8x16_shuffle(p3, p2, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31)),
      opaque(wasm_i8x16_shuffle(p1, p0, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23)),
      opaque(wasm_i8x16_shuffle(p1, p0, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15,
                                31))};
}

// The four quads of the step at `i`, one after another at `dst`.
inline void store_quads128(const uint8_t* const p[4], size_t i, const Simd128Constants& k,
                           uint8_t* dst) {
  const Quads128 q = quads128(p, i, k);
  for (int j = 0; j < 4; ++j) wasm_v128_store(dst + 16 * j, q.quad(j));
}

inline Indices128 indices128(const uint8_t* const p[4], size_t i, const Simd128Constants& k) {
  const Quads128 q = quads128(p, i, k);
  Indices128 out;
  for (int j = 0; j < 4; ++j) {
    const v128_t quad = q.quad(j);
    const v128_t high = wasm_v128_and(wasm_u16x8_shr(quad, 4), k.m0f);
    const v128_t low = wasm_v128_and(quad, k.m0f);
    out.v[2 * j] = wasm_i32x4_shuffle(high, low, 0, 4, 1, 5);
    out.v[2 * j + 1] = wasm_i32x4_shuffle(high, low, 2, 6, 3, 7);
  }
  return out;
}

// The colours of sixteen numbers, four pixels of each of four plane bytes, each group of
// four stored at `out` + 8 pixels times its plane byte.
inline void argb16(v128_t idx, v128_t tb, v128_t tg, v128_t tr, v128_t alpha, uint32_t* out) {
  const v128_t b = wasm_i8x16_swizzle(tb, idx);
  const v128_t g = wasm_i8x16_swizzle(tg, idx);
  const v128_t r = wasm_i8x16_swizzle(tr, idx);
  const v128_t bg_lo =
      wasm_i8x16_shuffle(b, g, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
  const v128_t bg_hi =
      wasm_i8x16_shuffle(b, g, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
  const v128_t ra_lo =
      wasm_i8x16_shuffle(r, alpha, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
  const v128_t ra_hi =
      wasm_i8x16_shuffle(r, alpha, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
  wasm_v128_store(out, wasm_i16x8_shuffle(bg_lo, ra_lo, 0, 8, 1, 9, 2, 10, 3, 11));
  wasm_v128_store(out + 8, wasm_i16x8_shuffle(bg_lo, ra_lo, 4, 12, 5, 13, 6, 14, 7, 15));
  wasm_v128_store(out + 16, wasm_i16x8_shuffle(bg_hi, ra_hi, 0, 8, 1, 9, 2, 10, 3, 11));
  wasm_v128_store(out + 24, wasm_i16x8_shuffle(bg_hi, ra_hi, 4, 12, 5, 13, 6, 14, 7, 15));
}

void to_indices_simd128(const uint8_t* const planes[4], size_t bytes, uint8_t* out) {
  const uint8_t* const p[4] = {planes[0], planes[1], planes[2], planes[3]};
  const Simd128Constants k = g_simd128;
  size_t i = 0;
  for (; i + 16 <= bytes; i += 16) {
    const Indices128 idx = indices128(p, i, k);
    for (int j = 0; j < 8; ++j) wasm_v128_store(out + 8 * i + 16 * j, idx.v[j]);
  }
  if (i < bytes) {
    const uint8_t* const rest[4] = {p[0] + i, p[1] + i, p[2] + i, p[3] + i};
    to_indices_plain(rest, bytes - i, out + 8 * i);
  }
}

void to_argb_simd128(const uint8_t* const planes[4], size_t bytes, const ArgbTable& table,
                     uint32_t* out) {
  const uint8_t* const p[4] = {planes[0], planes[1], planes[2], planes[3]};
  const Simd128Constants k = g_simd128;
  const v128_t tb = wasm_v128_load(table.lane[0]);
  const v128_t tg = wasm_v128_load(table.lane[1]);
  const v128_t tr = wasm_v128_load(table.lane[2]);
  const v128_t alpha = wasm_i8x16_eq(tb, tb);
  // The bit swaps are a long chain of dependent instructions, and the lookups after them
  // another: a step at a time, the processor waited on each chain in turn. So the numbers
  // run a step ahead of the colours, through this pair of buffers, and each step's lookups
  // overlap the next step's swaps: a 640x480 frame took 30 us in Chromium, not 36 (27 with
  // the card's lines converted as one run). The numbers are looked up in the order the bit
  // swaps leave them, and each group of four pixels stored where it belongs: putting them in
  // pixel order first took eight shuffles more for every 128 pixels.
  alignas(16) uint8_t quads[2][64];
  const size_t steps = bytes / 16;
  if (steps > 0) store_quads128(p, 0, k, quads[0]);
  for (size_t s = 0; s < steps; ++s) {
    if (s + 1 < steps) store_quads128(p, 16 * (s + 1), k, quads[(s + 1) & 1]);
    const uint8_t* q = quads[s & 1];
    uint32_t* o = out + 128 * s;
    for (int j = 0; j < 4; ++j) {
      const v128_t quad = wasm_v128_load(q + 16 * j);
      argb16(wasm_v128_and(wasm_u16x8_shr(quad, 4), k.m0f), tb, tg, tr, alpha, o + 32 * j);
      argb16(wasm_v128_and(quad, k.m0f), tb, tg, tr, alpha, o + 32 * j + 4);
    }
  }
  const size_t i = 16 * steps;
  if (i < bytes) {
    const uint8_t* const rest[4] = {p[0] + i, p[1] + i, p[2] + i, p[3] + i};
    to_argb_plain(rest, bytes - i, table, out + 8 * i);
  }
}

#else

constexpr bool kAvx2 = false;

#endif

}  // namespace

void to_indices_plain(const uint8_t* const planes[4], size_t bytes, uint8_t* out) {
  const uint8_t *p0 = planes[0], *p1 = planes[1], *p2 = planes[2], *p3 = planes[3];
  for (size_t i = 0; i < bytes; ++i) {
    // Little-endian byte order puts the leftmost pixel first.
    const uint64_t px = combine(p0[i], p1[i], p2[i], p3[i]);
    std::memcpy(out + 8 * i, &px, 8);
  }
}

ArgbTable make_argb_table(const uint32_t argb[16]) {
  ArgbTable t{};
  for (int i = 0; i < 256; ++i) t.pair[i] = argb[i & 15] | (uint64_t{argb[i >> 4]} << 32);
  for (int c = 0; c < 16; ++c) {
    for (int h = 0; h < 2; ++h) {
      for (int ch = 0; ch < 3; ++ch)
        t.lane[ch][16 * h + c] = static_cast<uint8_t>(argb[c] >> (8 * ch));
    }
  }
  return t;
}

void to_argb_plain(const uint8_t* const planes[4], size_t bytes, const ArgbTable& table,
                   uint32_t* out) {
  const uint64_t* pair = table.pair;
  const uint8_t *p0 = planes[0], *p1 = planes[1], *p2 = planes[2], *p3 = planes[3];
  for (size_t i = 0; i < bytes; ++i) {
    const uint64_t px = combine(p0[i], p1[i], p2[i], p3[i]);
    const uint64_t nibbles = px | (px >> 4);  // even bytes now hold a pixel pair each
    const uint64_t quad[4] = {pair[nibbles & 0xFF], pair[(nibbles >> 16) & 0xFF],
                              pair[(nibbles >> 32) & 0xFF], pair[(nibbles >> 48) & 0xFF]};
    std::memcpy(out + 8 * i, quad, 32);
  }
}

void to_indices(const uint8_t* const planes[4], size_t bytes, uint8_t* out) {
#if TESS_PLANAR_AVX2
  if (kAvx2) return to_indices_avx2(planes, bytes, out);
#elif TESS_PLANAR_SIMD128
  return to_indices_simd128(planes, bytes, out);
#endif
  to_indices_plain(planes, bytes, out);
}

void to_argb(const uint8_t* const planes[4], size_t bytes, const ArgbTable& table, uint32_t* out) {
#if TESS_PLANAR_AVX2
  if (kAvx2) return to_argb_avx2(planes, bytes, table, out);
#elif TESS_PLANAR_SIMD128
  return to_argb_simd128(planes, bytes, table, out);
#endif
  to_argb_plain(planes, bytes, table, out);
}

bool vectorised() {
#if TESS_PLANAR_SIMD128
  return true;
#else
  return kAvx2;
#endif
}

}  // namespace pc::planar
