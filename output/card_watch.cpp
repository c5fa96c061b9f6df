/*
 * Keeps a private copy of what the card last showed and reports a change when any compared part
 * differs. The mode decides which memory counts: character cells and cursor in text, four planes
 * otherwise. A changed frame replaces the copy, so the next call compares against it.
 */
#include "output/card_watch.h"

#include <cstring>

namespace pc {

bool CardWatch::update(const VideoCard& card) {
  const ModeInfo& mode = card.mode();
  uint8_t rgb[16][3];
  card.palette_rgb(rgb);
  bool same = valid_ && mode_ == mode.bios_mode && start_ == card.start() &&
              std::memcmp(rgb_, rgb, sizeof rgb) == 0;
  if (mode.text) {
    const size_t cells = size_t{VideoCard::kTextCols} * VideoCard::kTextRows;
    same = same && cursor_col_ == card.cursor_col && cursor_row_ == card.cursor_row &&
           text_.size() == cells &&
           std::memcmp(text_.data(), card.text(), cells * sizeof(uint16_t)) == 0;
    if (!same) {
      text_.assign(card.text(), card.text() + cells);
      // Emptying the other mode's buffer makes its size test fail later, so memcmp is never run on
      // an absent copy.
      planes_.clear();
    }
  } else {
    for (int p = 0; p < 4 && same; ++p) {
      same = planes_.size() == 4 * VideoCard::kPlaneBytes &&
             std::memcmp(planes_.data() + p * VideoCard::kPlaneBytes, card.plane(p),
                         VideoCard::kPlaneBytes) == 0;
    }
    if (!same) {
      planes_.resize(4 * VideoCard::kPlaneBytes);
      for (int p = 0; p < 4; ++p) {
        std::memcpy(planes_.data() + p * VideoCard::kPlaneBytes, card.plane(p),
                    VideoCard::kPlaneBytes);
      }
      text_.clear();
    }
  }
  if (same) return false;
  valid_ = true;
  mode_ = mode.bios_mode;
  start_ = card.start();
  std::memcpy(rgb_, rgb, sizeof rgb);
  cursor_col_ = card.cursor_col;
  cursor_row_ = card.cursor_row;
  return true;
}

}  // namespace pc
