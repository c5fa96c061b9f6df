// The key script the headless fuzz target makes from its input; the suites replay the kept
// inputs through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace headlessfuzz {

// Each byte one token: mostly the keys the book answers to; 0xD0-0xDF and the two bytes
// after it any BIOS word at all (0xHHHH); 0xE0-0xEF a long delay, from a second to nine hours
// of the virtual clock; 0xF0-0xFF a short one. So the scripts reach every screen, every key
// and the timed-key paths, and now and then a book left waiting for hours.
inline std::string script_of(const uint8_t* data, size_t size) {
  static const char* const kKeys[] = {"space", "enter", "esc",  "left", "right", "up",
                                      "down",  "a",     "q",    "1",    "tab",   "f1",
                                      "home",  "end",   "pgdn", "del"};
  std::string script;
  for (size_t i = 0, tokens = 0; i < size && tokens < 256; ++i, ++tokens) {
    const uint8_t b = data[i];
    if (b >= 0xD0 && b < 0xE0 && i + 2 < size) {
      char word[8];
      std::snprintf(word, sizeof word, "0x%02X%02X", data[i + 1], data[i + 2]);
      i += 2;
      // A word of nothing is no key: the parser would refuse the script.
      script += (data[i - 1] == 0 && data[i] == 0) ? "space " : std::string(word) + " ";
      continue;
    }
    if (b >= 0xE0 && b < 0xF0) script += "+" + std::to_string(1000ull << (b & 0x0F)) + " ";
    if (b >= 0xF0) script += "+" + std::to_string((b & 0x0F) * 250) + " ";
    script += kKeys[b & 0x0F];
    script += ' ';
  }
  return script;
}

// Whether the script has a delay of a minute or more: the WAV of such a run would be hours
// of samples, which says nothing the short runs do not.
inline bool has_long_delay(const uint8_t* data, size_t size) {
  for (size_t i = 0; i < size && i < 768; ++i) {
    if (data[i] >= 0xD0 && data[i] < 0xE0) {
      i += 2;
    } else if (data[i] >= 0xE6 && data[i] < 0xF0) {
      return true;
    }
  }
  return false;
}

}  // namespace headlessfuzz
