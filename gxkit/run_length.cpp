#include "run_length.h"

#include <algorithm>
#include <cstring>

#include "machine/cpu_features.h"

namespace gx::rle {

namespace {

// Most runs are a few bytes long: a call to memset would cost more than the stores.
inline void fill(uint8_t* dst, uint8_t value, uint32_t n) {
  if (n >= 32) {
    std::memset(dst, value, n);
    return;
  }
  for (uint32_t i = 0; i < n; ++i) dst[i] = value;
}

const bool kAvx2 = pc::cpu_has_avx2();

}  // namespace

bool avx2_runs_available() {
  return kAvx2;
}

void decode_runs_plain(Span& s, const uint8_t* stop, const uint8_t* end) {
  const uint8_t* p = s.in;
  uint8_t* dst = s.out;
  uint32_t count = s.count;
  // Literal bytes and short runs alternate in drawn pictures, so while 16 bytes are still
  // wanted each token is written as one 16-byte store, without a branch on its kind.
  while (count >= 16 && p + 1 < stop) {
    const uint32_t b = p[0];
    const bool run = b >= 0xC0;
    const uint32_t n = run ? (b & 0x3Fu) : 1u;
    if (n - 1 >= count) break;  // a 65536 run (n 0), or one that goes on past these bytes
    const uint64_t v = (run ? p[1] : b) * 0x0101010101010101ull;
    p += run ? 2 : 1;
    std::memcpy(dst, &v, 8);
    std::memcpy(dst + 8, &v, 8);
    if (n > 16) std::memset(dst + 16, static_cast<int>(v & 0xFF), n - 16);
    dst += n;
    count -= n;
  }
  while (count != 0 && p < stop) {
    // A stretch of literal bytes, then at most one run.
    const uint32_t limit = std::min(count, static_cast<uint32_t>(stop - p));
    uint32_t i = 0;
    // Eight bytes at a time while none of them has both top bits set (a run byte).
    while (i + 8 <= limit) {
      uint64_t word;
      std::memcpy(&word, p + i, 8);
      if (((word & (word << 1)) & 0x8080808080808080ull) != 0) break;
      std::memcpy(dst + i, &word, 8);
      i += 8;
    }
    while (i < limit && p[i] < 0xC0) {
      dst[i] = p[i];
      ++i;
    }
    p += i;
    dst += i;
    count -= i;
    if (i == limit) continue;
    if (p + 1 >= end) break;
    const uint8_t b = *p;
    const uint32_t n = (b & 0x3F) == 0 ? 65536u : (b & 0x3Fu);
    const uint8_t v = p[1];
    p += 2;
    const uint32_t m = std::min(n, count);
    fill(dst, v, m);
    dst += m;
    count -= m;
    if (n > m) {
      s.run_left = n - m;
      s.value = v;
    }
  }
  s.in = p;
  s.out = dst;
  s.count = count;
}

void decode_runs(Span& s, const uint8_t* stop, const uint8_t* end) {
#if defined(__wasm_simd128__)
  return decode_runs_simd128(s, stop, end);
#endif
  if (kAvx2) {
    decode_runs_avx2(s, stop, end);
  } else {
    decode_runs_plain(s, stop, end);
  }
}

}  // namespace gx::rle
