// The key script the headless fuzz target makes from its input; the suites replay the kept
// inputs through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace headlessfuzz {

// Each byte one token: mostly the keys the book answers to, sometimes a short delay, so the
// scripts reach every screen and the timed-key paths without running for emulated hours.
inline std::string script_of(const uint8_t* data, size_t size) {
  static const char* const kKeys[] = {"space", "enter", "esc",  "left", "right", "up",
                                      "down",  "a",     "q",    "1",    "tab",   "f1",
                                      "home",  "end",   "pgdn", "del"};
  std::string script;
  for (size_t i = 0; i < size && i < 96; ++i) {
    const uint8_t b = data[i];
    if (b >= 0xF0) script += "+" + std::to_string((b & 0x0F) * 250) + " ";
    script += kKeys[b & 0x0F];
    script += ' ';
  }
  return script;
}

}  // namespace headlessfuzz
