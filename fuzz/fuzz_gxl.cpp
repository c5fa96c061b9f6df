// libFuzzer target: gxl's reading paths (list, verify, extract, PNG import) on real files.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "fuzz/gxl_exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // What gxl lists and reports is not the point here; only how it ends.
  static std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
  (void)quiet;
  gxlfuzz::exercise_gxl(data, size);
  return 0;
}
