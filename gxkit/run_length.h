// The PCX run-length stream, decoded from bytes in memory: a byte from 0xC0 up gives in its low
// 6 bits how often the next byte is repeated (0: 65536 times), any other byte stands for itself.
// The plain decoder is the reference; the AVX2 one gives the same bytes on processors that have
// it, the 128-bit one in the page's build (WebAssembly SIMD), and `decode_runs` takes the best
// the processor runs.
#pragma once

#include <cstdint>

namespace gx::rle {

// One call's progress: the next input byte, where the next decoded byte goes and how many are
// still wanted. A run that goes on past the bytes wanted leaves its rest in `run_left`.
struct Span {
  const uint8_t* in;
  uint8_t* out;
  uint32_t count;
  uint32_t run_left = 0;
  uint8_t value = 0;
};

// Decodes the tokens that start before `stop` while bytes are wanted, never reading at or past
// `end` (stop <= end) and never writing past out + count. A run byte whose data byte would lie
// at `end` is left unread. Bytes past the last one decoded, up to out + count, may have been
// written over. Starts with `run_left` 0.
void decode_runs_plain(Span& s, const uint8_t* stop, const uint8_t* end);
bool avx2_runs_available();
// Only where avx2_runs_available().
void decode_runs_avx2(Span& s, const uint8_t* stop, const uint8_t* end);
bool simd128_runs_available();
// Only where simd128_runs_available().
void decode_runs_simd128(Span& s, const uint8_t* stop, const uint8_t* end);
void decode_runs(Span& s, const uint8_t* stop, const uint8_t* end);

}  // namespace gx::rle
