// What the current screen says in words: the texts the program drew on it, in the order
// drawn, with where each stands, and the library pictures shown on it. The host reads it at
// key waits for people who cannot see the card (--text, the page's live region); nothing
// here changes a pixel.
#pragma once

#include <string>
#include <vector>

namespace pc {

struct DrawnText {
  int x = 0, y = 0;           // where the program put it: pixels, or a text mode's column and row
  int right = 0, bottom = 0;  // the last column and row its glyphs may cover
  std::string text;
};

class ScreenText {
 public:
  // A text drawn over [x, right] x [y, bottom]. One drawn at the same place as an earlier
  // one is drawn over it, so it takes the earlier one's place at the end of the list.
  void drew(int x, int y, int right, int bottom, std::string text);
  // The library entry `entry` was put on the screen; each entry is listed once.
  void showed(const std::string& entry);
  // [left, right] x [top, bottom] was painted over: the texts wholly inside it are gone, and
  // with the `whole` screen painted the pictures are gone too.
  void covered(int left, int top, int right, int bottom, bool whole);
  // A mode set, a power-on: a blank screen.
  void clear();

  const std::vector<DrawnText>& texts() const { return texts_; }
  const std::vector<std::string>& pictures() const { return pictures_; }

 private:
  std::vector<DrawnText> texts_;
  std::vector<std::string> pictures_;
};

}  // namespace pc
