// libFuzzer target: the host command line and the checks of every output's path, as whole
// headless runs in a scratch folder of the target's own (see options_exercise.h); a broken
// rule is told with the argument vector, and aborts. With TESS_FUZZ_SHOW set, every input's
// argument vector and ending are shown.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/options_exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool show = std::getenv("TESS_FUZZ_SHOW") != nullptr;
  std::string shown;
  const std::string broken = optionsfuzz::exercise(data, size, &shown);
  if (show) std::fprintf(stderr, "fuzz_options:%s\n", shown.c_str());
  if (!broken.empty()) {
    std::fprintf(stderr, "fuzz_options: %s\n  for:%s\n", broken.c_str(), shown.c_str());
    std::abort();
  }
  return 0;
}
