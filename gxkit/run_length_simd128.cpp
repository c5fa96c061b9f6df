// The run-length stream 16 bytes at a step with WebAssembly's 128-bit vectors: the page's form
// of run_length_avx2.cpp, the same method at half the width. Which bytes are run bytes carries
// along a stretch of bytes from 0xC0 up, alternating run byte, data byte from its first, so a
// step needs of the one before only whether it ended on a run byte. Each step packs its tokens
// as (byte, length) pairs; every pair is then written as 32 copies of its byte (64 for a run
// longer than that) and the write position moves on by its length.

#include "run_length.h"

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>

#define TESS_RLE_TARGET
#include "run_length_chunks.h"

namespace gx::rle {

namespace {

inline void pack8(v128_t pairs, uint32_t mask, uint16_t* out, uint32_t* n) {
  const v128_t shuffle = wasm_v128_load(kPack.shuffle[mask & 0xFF]);
  wasm_v128_store(out + *n, wasm_i8x16_swizzle(pairs, shuffle));
  *n += static_cast<uint32_t>(__builtin_popcount(mask & 0xFF));
}

struct Lanes {
  using Vec = v128_t;
  static constexpr int kStepBytes = 16;
  static constexpr int kStepsAChunk = 8;
  static Vec zero() { return wasm_i8x16_splat(0); }
  static Step step(const uint8_t* p, uint32_t* carry, Vec* prior, uint16_t* out);
  static uint8_t* write_pair(uint32_t pair, uint8_t* dst);
};

// The 16 bytes at `p` (all before the stop) to pairs at `out`. `carry` is 1 when the step
// before ended on a run byte, `prior` that step's bytes; both move on to this step's.
inline Step Lanes::step(const uint8_t* p, uint32_t* carry, v128_t* prior, uint16_t* out) {
  const v128_t x = wasm_v128_load(p);
  const uint32_t high =
      static_cast<uint32_t>(wasm_i8x16_bitmask(wasm_u8x16_ge(x, wasm_u8x16_splat(0xC0)))) & ~*carry;
  // Adding each stretch's first bit where it is even clears exactly the stretches that start
  // at an even place; the others keep their bits.
  const uint32_t firsts = high & ~(high << 1);
  const uint32_t odd_stretches = (high + (firsts & 0x5555u)) & high;
  const uint32_t even_stretches = high ^ odd_stretches;
  const uint32_t runs = (even_stretches & 0x5555u) | (odd_stretches & 0xAAAAu);
  const uint32_t data = ((runs << 1) | *carry) & 0xFFFFu;
  const uint32_t kept = ~runs & 0xFFFFu;
  // Each byte's predecessor's count, and the data bytes as a byte mask.
  const v128_t before =
      wasm_i8x16_shuffle(*prior, x, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30);
  const v128_t counts = wasm_v128_and(before, wasm_i8x16_splat(0x3F));
  const v128_t spread = wasm_i16x8_splat(static_cast<int16_t>(data));
  const v128_t bit = wasm_i64x2_const_splat(static_cast<int64_t>(0x8040201008040201ull));
  const v128_t is_data = wasm_i8x16_eq(
      wasm_v128_and(
          wasm_i8x16_shuffle(spread, spread, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1), bit),
      bit);
  const v128_t data_counts = wasm_v128_and(counts, is_data);
  if (wasm_v128_any_true(wasm_v128_andnot(is_data, wasm_i8x16_ne(counts, wasm_i8x16_splat(0)))))
    return {0, 0, true};
  const v128_t lengths = wasm_v128_bitselect(counts, wasm_i8x16_splat(1), is_data);
  const v128_t sums =
      wasm_u32x4_extadd_pairwise_u16x8(wasm_u16x8_extadd_pairwise_u8x16(data_counts));
  const v128_t sum2 = wasm_i32x4_add(sums, wasm_i32x4_shuffle(sums, sums, 2, 3, 0, 1));
  Step st{0, 0, false};
  st.bytes =
      static_cast<uint32_t>(wasm_i32x4_extract_lane(sum2, 0) + wasm_i32x4_extract_lane(sum2, 1)) +
      static_cast<uint32_t>(__builtin_popcount(kept & ~data));
  const v128_t low = wasm_i8x16_shuffle(x, lengths, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22,
                                        7, 23);  // places 0-7
  const v128_t high8 = wasm_i8x16_shuffle(x, lengths, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29,
                                          14, 30, 15, 31);  // places 8-15
  uint32_t n = 0;
  pack8(low, kept, out, &n);
  pack8(high8, kept >> 8, out, &n);
  st.pairs = n;
  *carry = (runs >> 15) & 1u;
  *prior = x;
  return st;
}

inline uint8_t* Lanes::write_pair(uint32_t pair, uint8_t* dst) {
  const v128_t v = wasm_i8x16_splat(static_cast<int8_t>(pair & 0xFF));
  wasm_v128_store(dst, v);
  wasm_v128_store(dst + 16, v);
  if (pair > 0x20FF) {
    wasm_v128_store(dst + 32, v);
    wasm_v128_store(dst + 48, v);
  }
  return dst + (pair >> 8);
}

}  // namespace

bool simd128_runs_available() {
  return true;
}

void decode_runs_simd128(Span& s, const uint8_t* stop, const uint8_t* end) {
  decode_chunks<Lanes>(s, stop, end);
}

}  // namespace gx::rle

#else

namespace gx::rle {

bool simd128_runs_available() {
  return false;
}

void decode_runs_simd128(Span& s, const uint8_t* stop, const uint8_t* end) {
  decode_runs_plain(s, stop, end);
}

}  // namespace gx::rle

#endif
