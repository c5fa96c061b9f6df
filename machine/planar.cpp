#include "planar.h"

#include <cstring>

#include "machine/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TESS_PLANAR_AVX2 1
#endif

namespace pc::planar {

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
#endif
  to_indices_plain(planes, bytes, out);
}

void to_argb(const uint8_t* const planes[4], size_t bytes, const ArgbTable& table, uint32_t* out) {
#if TESS_PLANAR_AVX2
  if (kAvx2) return to_argb_avx2(planes, bytes, table, out);
#endif
  to_argb_plain(planes, bytes, table, out);
}

bool vectorised() {
  return kAvx2;
}

}  // namespace pc::planar
