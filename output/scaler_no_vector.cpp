// Where the processor has neither of the scaler's vector paths, the plain loops alone.
#include "scaler_vector.h"

#if !defined(__x86_64__) && !defined(__i386__) && !defined(__wasm_simd128__)

namespace pc {

bool vector_scaler_available() {
  return false;
}

namespace scaler_vector {

void repeat_row(const uint32_t*, int, const Octet*, int, uint32_t*) {}
void blend_row(const uint32_t*, int, const Octet*, int, uint32_t*) {}
void blend_bytes(const uint8_t*, const uint8_t*, unsigned, uint8_t*, size_t) {}

}  // namespace scaler_vector

}  // namespace pc

#endif
