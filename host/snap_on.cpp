/*
 * Splits the list at commas into a local SnapOn, copied to *out only when every item is good.
 */
#include "host/snap_on.h"

#include <cstdlib>

namespace pc {

bool parse_snap_on(const std::string& text, SnapOn* out, std::string* error) {
  SnapOn on;
  // A given list replaces the default, so "flip" alone turns key waits off.
  on.key = false;
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    // An empty item, as after the comma in "key,", matches no name and is refused.
    const std::string item =
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (item == "key") {
      on.key = true;
    } else if (item == "flip") {
      on.flip = true;
    } else if (item == "mode") {
      on.mode = true;
    } else if (item.rfind("every=", 0) == 0) {
      const std::string ms = item.substr(6);
      // Eight digits at most keep the value within 32 bits; malformed numbers become 0 and are
      // refused together with "every=0".
      bool digits = !ms.empty() && ms.size() <= 8;
      for (char c : ms) digits = digits && c >= '0' && c <= '9';
      const unsigned long value = digits ? std::strtoul(ms.c_str(), nullptr, 10) : 0;
      if (value == 0) {
        *error = "'" + item + "' (every=MS needs a whole number of ms from 1 to 99999999)";
        return false;
      }
      on.every_ms = static_cast<uint32_t>(value);
    } else {
      *error = "'" + item + "' (key, flip, mode or every=MS, separated by commas)";
      return false;
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  *out = on;
  return true;
}

}  // namespace pc
