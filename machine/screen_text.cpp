/*
 * Records which texts and pictures the screen shows, in the order they were added; a text drawn at
 * the same x and y replaces the earlier one.
 */
#include "machine/screen_text.h"

#include <algorithm>

namespace pc {

void ScreenText::drew(int x, int y, int right, int bottom, std::string text) {
  std::erase_if(texts_, [&](const DrawnText& t) { return t.x == x && t.y == y; });
  texts_.push_back({x, y, right, bottom, std::move(text)});
}

void ScreenText::showed(const std::string& entry) {
  if (std::find(pictures_.begin(), pictures_.end(), entry) == pictures_.end()) {
    pictures_.push_back(entry);
  }
}

void ScreenText::covered(int left, int top, int right, int bottom, bool whole) {
  // A text only partly inside the area stays. Pictures are stored without a position, so only a
  // whole cover drops them.
  std::erase_if(texts_, [&](const DrawnText& t) {
    return t.x >= left && t.y >= top && t.right <= right && t.bottom <= bottom;
  });
  if (whole) pictures_.clear();
}

void ScreenText::clear() {
  texts_.clear();
  pictures_.clear();
}

}  // namespace pc
