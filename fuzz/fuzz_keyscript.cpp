// libFuzzer target: the key-script parser (see keyscript_exercise.h); a broken rule is told
// and aborts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/keyscript_exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string broken = keyscriptfuzz::check(data, size);
  if (!broken.empty()) {
    std::fprintf(stderr, "fuzz_keyscript: %s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
