// What the card shows: mode, page, colours and memory, kept to tell whether a frame is new
// at the cost of a compare, without scanning out; every back end with a display asks it.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/video_card.h"

namespace pc {

class CardWatch {
 public:
  // Call with the card's lock held. True (and remembers it) when the card shows something
  // other than at the previous call.
  bool update(const VideoCard& card);
  void forget() { valid_ = false; }

 private:
  bool valid_ = false;
  uint8_t mode_ = 0;
  uint32_t start_ = 0;
  uint8_t rgb_[16][3] = {};
  int cursor_col_ = 0;
  int cursor_row_ = 0;
  std::vector<uint8_t> planes_;
  std::vector<uint16_t> text_;
};

}  // namespace pc
