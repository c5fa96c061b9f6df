// libFuzzer target: a picture library of arbitrary bytes through every library operation.
#include <cstddef>
#include <cstdint>

#include "fuzz/gxlib_exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gxfuzz::exercise_library(data, size);
  return 0;
}
