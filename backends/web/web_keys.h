// Keys of the page (KeyboardEvent.key, which already carries the user's layout and Shift) to
// the BIOS words of a PC keyboard, through the key script's own names.
#pragma once

#include <cstdint>
#include <string>

namespace pc::web {

// The word for a key pressed with or without Shift, or 0 for a key the BIOS does not report
// (a modifier alone, F11, F12, a key of no PC keyboard).
uint16_t page_key_word(const std::string& dom_key, bool shift);

}  // namespace pc::web
