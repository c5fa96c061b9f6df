// The run-length stream 32 bytes at a step. Which bytes are run bytes carries along a stretch
// of bytes from 0xC0 up: they alternate run byte, data byte from its first. All a step needs of
// the one before is whether that one ended on a run byte (then its own first byte is data), so
// steps do not wait for each other as a token-at-a-time reader's bytes do.
// Each step packs its tokens as (byte, length) pairs; then every pair is written as one store
// of 32 copies of its byte (two for a run longer than that) and the write position moves on by
// its length, so a short run costs what a lone byte does.

#include "run_length.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#define TESS_RLE_TARGET __attribute__((target("avx2,popcnt")))
#include "run_length_chunks.h"

namespace gx::rle {

namespace {

TESS_RLE_TARGET inline void pack8(__m128i pairs, uint32_t mask, uint16_t* out, uint32_t* n) {
  const __m128i shuffle =
      _mm_load_si128(reinterpret_cast<const __m128i*>(kPack.shuffle[mask & 0xFF]));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + *n), _mm_shuffle_epi8(pairs, shuffle));
  *n += static_cast<uint32_t>(_mm_popcnt_u32(mask & 0xFF));
}

struct Lanes {
  using Vec = __m256i;
  static constexpr int kStepBytes = 32;
  // Pairs are written a few steps' worth at a time: longer lists measured slower, shorter ones
  // no faster.
  static constexpr int kStepsAChunk = 4;
  TESS_RLE_TARGET static Vec zero() { return _mm256_setzero_si256(); }
  TESS_RLE_TARGET static Step step(const uint8_t* p, uint32_t* carry, Vec* prior, uint16_t* out);
  TESS_RLE_TARGET static uint8_t* write_pair(uint32_t pair, uint8_t* dst);
};

// The 32 bytes at `p` (all before the stop) to pairs at `out`. `carry` is 1 when the step
// before ended on a run byte, `prior` that step's bytes; both move on to this step's.
TESS_RLE_TARGET inline Step Lanes::step(const uint8_t* p, uint32_t* carry, __m256i* prior,
                                        uint16_t* out) {
  const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i top = _mm256_set1_epi8(static_cast<char>(0xC0));
  const uint32_t high = static_cast<uint32_t>(_mm256_movemask_epi8(
                            _mm256_cmpeq_epi8(_mm256_and_si256(x, top), top))) &
                        ~*carry;
  // Adding each stretch's first bit where it is even clears exactly the stretches that start
  // at an even place; the others keep their bits.
  const uint32_t firsts = high & ~(high << 1);
  const uint32_t odd_stretches = (high + (firsts & 0x55555555u)) & high;
  const uint32_t even_stretches = high ^ odd_stretches;
  const uint32_t runs = (even_stretches & 0x55555555u) | (odd_stretches & 0xAAAAAAAAu);
  const uint32_t data = (runs << 1) | *carry;
  const uint32_t kept = ~runs;
  // Each byte's predecessor's count, and the data bytes as a byte mask.
  const __m256i before = _mm256_alignr_epi8(x, _mm256_permute2x128_si256(*prior, x, 0x21), 15);
  const __m256i counts = _mm256_and_si256(before, _mm256_set1_epi8(0x3F));
  const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2,
                                          2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3);
  const __m256i bit = _mm256_set1_epi64x(static_cast<int64_t>(0x8040201008040201ull));
  const __m256i is_data = _mm256_cmpeq_epi8(
      _mm256_and_si256(_mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int32_t>(data)), spread),
                       bit),
      bit);
  const __m256i data_counts = _mm256_and_si256(counts, is_data);
  const __m256i zero_counts = _mm256_cmpeq_epi8(counts, _mm256_setzero_si256());
  if (_mm256_movemask_epi8(_mm256_and_si256(zero_counts, is_data)) != 0) return {0, 0, true};
  const __m256i lengths = _mm256_blendv_epi8(_mm256_set1_epi8(1), counts, is_data);
  const __m256i sums = _mm256_sad_epu8(data_counts, _mm256_setzero_si256());
  const __m128i sum2 =
      _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
  Step st{0, 0, false};
  st.bytes = static_cast<uint32_t>(_mm_cvtsi128_si32(sum2) + _mm_extract_epi32(sum2, 2)) +
             static_cast<uint32_t>(_mm_popcnt_u32(kept & ~data));
  const __m256i low = _mm256_unpacklo_epi8(x, lengths);    // places 0-7 and 16-23
  const __m256i high8 = _mm256_unpackhi_epi8(x, lengths);  // places 8-15 and 24-31
  uint32_t n = 0;
  pack8(_mm256_castsi256_si128(low), kept, out, &n);
  pack8(_mm256_castsi256_si128(high8), kept >> 8, out, &n);
  pack8(_mm256_extracti128_si256(low, 1), kept >> 16, out, &n);
  pack8(_mm256_extracti128_si256(high8, 1), kept >> 24, out, &n);
  st.pairs = n;
  *carry = runs >> 31;
  *prior = x;
  return st;
}

TESS_RLE_TARGET inline uint8_t* Lanes::write_pair(uint32_t pair, uint8_t* dst) {
  const __m256i v = _mm256_set1_epi8(static_cast<char>(pair & 0xFF));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), v);
  if (pair > 0x20FF) _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 32), v);
  return dst + (pair >> 8);
}

}  // namespace

TESS_RLE_TARGET void decode_runs_avx2(Span& s, const uint8_t* stop, const uint8_t* end) {
  decode_chunks<Lanes>(s, stop, end);
}

}  // namespace gx::rle

#else

namespace gx::rle {

void decode_runs_avx2(Span& s, const uint8_t* stop, const uint8_t* end) {
  decode_runs_plain(s, stop, end);
}

}  // namespace gx::rle

#endif
