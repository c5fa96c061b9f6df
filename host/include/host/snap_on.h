// When --snap writes the screen (--snap-on LIST): at key waits, after the shown page or start
// address changes, just before a mode set, and every `every_ms` of emulated time (0: never).
#pragma once

#include <cstdint>
#include <string>

namespace pc {

struct SnapOn {
  bool key = true;
  bool flip = false;
  bool mode = false;
  uint32_t every_ms = 0;
};

// Parses a --snap-on list ("key,flip,mode,every=MS"); false with a reason when it is bad.
bool parse_snap_on(const std::string& text, SnapOn* out, std::string* error);

}  // namespace pc
