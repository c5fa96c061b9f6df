// Music-string converter: any text converts into at most one record per character read, each
// with a frequency of the kit's table and a silent second part; never a crash or a hang. The
// fuzz target and the suites' replay of its kept inputs share it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "gxkit/sound.h"

namespace musicfuzz {

// "" when the rules hold for the text, else the rule broken.
inline std::string check(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  uint8_t out[8 * gx::kSongChars] = {};
  const int16_t bytes = gx::FXCONVERTSONG(text.c_str(), out);
  const size_t read = std::min(std::strlen(text.c_str()), static_cast<size_t>(gx::kSongChars));
  if (bytes < 0 || bytes % 8 != 0 || static_cast<size_t>(bytes) > 8 * read) {
    return "the records do not fit the characters read: " + std::to_string(bytes) + " bytes";
  }
  for (int i = 0; i < bytes; i += 8) {
    uint16_t w[4];
    std::memcpy(w, out + i, 8);
    if (w[2] != 0) return "record " + std::to_string(i / 8) + " has a sounding second part";
    bool known = w[0] == 0;
    for (uint16_t n = 1; n <= gx::kHighestNote && !known; n++) {
      known = gx::note_frequency(n) == w[0];
    }
    if (!known) return "record " + std::to_string(i / 8) + " has a frequency of no note";
  }
  return "";
}

}  // namespace musicfuzz
