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
#include <cstring>

namespace gx::rle {

namespace {

constexpr int kStepBytes = 32;
// Pairs are written a few steps' worth at a time: longer lists measured slower, shorter ones
// no faster.
constexpr int kStepsAChunk = 4;
// What every pair's stores reach past its own bytes.
constexpr uint32_t kOvershoot = 64;

// For each mask of 8 pairs, the byte shuffle that packs the pairs it names to the front.
struct PackTable {
  uint8_t shuffle[256][16];
};

constexpr PackTable make_pack_table() {
  PackTable t{};
  for (int mask = 0; mask < 256; ++mask) {
    int n = 0;
    for (int i = 0; i < 8; ++i) {
      if (mask & (1 << i)) {
        t.shuffle[mask][2 * n] = static_cast<uint8_t>(2 * i);
        t.shuffle[mask][2 * n + 1] = static_cast<uint8_t>(2 * i + 1);
        ++n;
      }
    }
    for (int j = 2 * n; j < 16; ++j) t.shuffle[mask][j] = 0x80;
  }
  return t;
}

alignas(16) constexpr PackTable kPack = make_pack_table();

// One step's tokens: pairs written to the list and the bytes they decode to, or a 65536 run
// among them (nothing written).
struct Step {
  uint32_t pairs;
  uint32_t bytes;
  bool zero_run;
};

__attribute__((target("avx2,popcnt"))) inline void pack8(__m128i pairs, uint32_t mask,
                                                         uint16_t* out, uint32_t* n) {
  const __m128i shuffle =
      _mm_load_si128(reinterpret_cast<const __m128i*>(kPack.shuffle[mask & 0xFF]));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + *n), _mm_shuffle_epi8(pairs, shuffle));
  *n += static_cast<uint32_t>(_mm_popcnt_u32(mask & 0xFF));
}

// The 32 bytes at `p` (all before the stop) to pairs at `out`. `carry` is 1 when the step
// before ended on a run byte, `prior` that step's bytes; both move on to this step's.
__attribute__((target("avx2,popcnt"))) inline Step step(const uint8_t* p, uint32_t* carry,
                                                        __m256i* prior, uint16_t* out) {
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

__attribute__((target("avx2"))) inline uint8_t* write_pair(uint32_t pair, uint8_t* dst) {
  const __m256i v = _mm256_set1_epi8(static_cast<char>(pair & 0xFF));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), v);
  if (pair > 0x20FF) _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + 32), v);
  return dst + (pair >> 8);
}

// The pairs are read four to a load: a load from the list issued behind a stream of stores
// can be taken for a read of one of them (their addresses alike in the low 12 bits) and
// wait for it, and how often that happens turns on where the list and the picture happen
// to lie; fewer loads keep the pace from depending on it.
__attribute__((target("avx2"))) inline uint8_t* write_pairs(const uint16_t* pairs, uint32_t n,
                                                            uint8_t* dst) {
  uint32_t i = 0;
  for (; i + 4 <= n; i += 4) {
    uint64_t four;
    std::memcpy(&four, pairs + i, 8);
    dst = write_pair(static_cast<uint32_t>(four & 0xFFFF), dst);
    dst = write_pair(static_cast<uint32_t>((four >> 16) & 0xFFFF), dst);
    dst = write_pair(static_cast<uint32_t>((four >> 32) & 0xFFFF), dst);
    dst = write_pair(static_cast<uint32_t>(four >> 48), dst);
  }
  for (; i < n; ++i) dst = write_pair(pairs[i], dst);
  return dst;
}

}  // namespace

__attribute__((target("avx2,popcnt"))) void decode_runs_avx2(Span& s, const uint8_t* stop,
                                                             const uint8_t* end) {
  // Each step may pack 32 pairs, and its last store reaches 8 pairs on.
  alignas(32) uint16_t pairs[kStepsAChunk * kStepBytes + 8];
  const uint8_t* p = s.in;
  uint8_t* out = s.out;
  uint32_t count = s.count;
  uint32_t carry = 0;
  __m256i prior = _mm256_setzero_si256();
  while (s.run_left == 0) {
    bool zero_run = false;
    while (count > kOvershoot && stop - p >= kStepBytes) {
      const uint8_t* q = p;
      uint32_t c = carry, n = 0, bytes = 0;
      __m256i last = prior;
      for (int i = 0; i < kStepsAChunk && stop - q >= kStepBytes; ++i) {
        const Step st = step(q, &c, &last, pairs + n);
        if (st.zero_run) {
          zero_run = true;
          break;
        }
        q += kStepBytes;
        n += st.pairs;
        bytes += st.bytes;
      }
      // Near the end of what is wanted the stores would reach past it: the plain way.
      if (bytes + kOvershoot > count) {
        zero_run = false;
        break;
      }
      out = write_pairs(pairs, n, out);
      count -= bytes;
      p = q;
      carry = c;
      prior = last;
      if (zero_run) break;
    }
    // A run byte that ended the last step is the plain way's first token.
    s.in = p - carry;
    s.out = out;
    s.count = count;
    if (!zero_run) break;
    // A 65536 run: the plain way, up to the end of its step.
    decode_runs_plain(s, p + kStepBytes, end);
    p = s.in;
    out = s.out;
    count = s.count;
    carry = 0;
  }
  if (s.run_left == 0) decode_runs_plain(s, stop, end);
}

}  // namespace gx::rle

#else

namespace gx::rle {

void decode_runs_avx2(Span& s, const uint8_t* stop, const uint8_t* end) {
  decode_runs_plain(s, stop, end);
}

}  // namespace gx::rle

#endif
