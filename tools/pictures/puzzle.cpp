// The sequence puzzle's strip: the digits 1 to 5, each joined to its mirror image, then the
// mark for the missing symbol and the answer, 6 joined to its mirror image. The pieces are
// cut from rows 14-64 at fixed columns; colour 0 shows brown on the puzzle's band.
#include <cmath>

#include "tools/pictures/motifs.h"
#include "tools/pictures/pictures.h"

namespace pics {

namespace {

struct Piece {
  int x0, x1;
};
constexpr Piece kPieces[] = {{10, 63}, {64, 114}, {115, 165}, {168, 215}, {216, 269}};
constexpr Piece kMark = {275, 315}, kAnswer = {317, 365};
constexpr int kTop = 14, kBottom = 64;

// A card with rounded corners inside the piece, one pixel in from its edges.
void card(Canvas& c, const Piece& p, int edge) {
  int x0 = p.x0 + 1, x1 = p.x1 - 1, y0 = kTop + 1, y1 = kBottom - 1;
  frame(c, x0, y0, x1, y1, edge);
  for (int x : {x0, x1})
    for (int y : {y0, y1}) c.put(x, y, 0);
}

void symbol(Canvas& c, int d, const Piece& p, int color) {
  double ax = (p.x0 + p.x1 + 1) / 2.0;
  mirror_digit(c, d, ax + 1, kTop + 8, 34, 3.4, 8);  // shadow
  mirror_digit(c, d, ax, kTop + 7, 34, 3.4, color);
}

}  // namespace

Canvas draw_letter2() {
  Canvas c(368, 70, 0);
  for (int k = 0; k < 5; ++k) {
    card(c, kPieces[k], 7);
    symbol(c, k + 1, kPieces[k], 14);
  }
  card(c, kMark, 7);
  text_centered(c, (kMark.x0 + kMark.x1 + 1) / 2 + 1, kTop + 14, "?", 8, 3);
  text_centered(c, (kMark.x0 + kMark.x1 + 1) / 2, kTop + 13, "?", 15, 3);
  card(c, kAnswer, 15);
  symbol(c, 6, kAnswer, 10);
  return c;
}

}  // namespace pics
