// libFuzzer target: the music-string converter (see music_exercise.h); a broken rule is told
// and aborts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/music_exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string broken = musicfuzz::check(data, size);
  if (!broken.empty()) {
    std::fprintf(stderr, "fuzz_music: %s\n", broken.c_str());
    std::abort();
  }
  return 0;
}
