// Key scripts (--keys): blank-separated tokens, a key name (enter esc left right up down
// home end pgup pgdn ins del tab space backspace f1..f10) or one printable character; "+N"
// before a key makes it timed, typed N ms of emulated time after the previous scripted key.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc {

struct ScriptKey {
  uint16_t word = 0;  // BIOS key word: scan code * 256 + character code
  bool timed = false;
  uint32_t after_ms = 0;  // for a timed key: delay after the previous scripted key
};

// False, with a one-line message in *error, for a malformed script.
bool parse_key_script(const std::string& text, std::vector<ScriptKey>* keys, std::string* error);

// The BIOS word of a key name or printable character ("enter" -> 0x1C0D, "a" -> 0x1E61);
// 0 when unknown.
uint16_t key_word(const std::string& name);

}  // namespace pc
