// The opening picture: the book's name over a field of coloured beads laid on a triangular
// lattice, three-coloured so that no two neighbours match, in rings of hue from the centre.
#include <cmath>
#include <cstdlib>

#include "tools/pictures/pictures.h"

namespace pics {

Canvas draw_dots1() {
  Canvas c(640, 480, 0);
  const double dx = 20, dy = 20 * std::sqrt(3.0) / 2, r = 6.2;
  // Concentric hexagons of colour round the centre bead; within a ring every third bead,
  // by the lattice's three-colouring, takes the darker shade.
  static const int hues[] = {15, 14, 12, 13, 9,  11, 10, 14, 12, 13, 9,  11, 10,
                             14, 12, 13, 9,  11, 10, 14, 12, 13, 9,  11, 10};
  static const int shade[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7};
  for (int j = -1; j * dy < 480 + dy; ++j)
    for (int i = -1; i * dx < 640 + dx; ++i) {
      double x = 320 + (i - 16) * dx + ((j & 1) ? dx / 2 : 0);
      double y = 240 + (j - 14) * dy;
      int q = i - (j - (j & 1)) / 2 - (16 - 7), rr = j - 14;
      int ring = (std::abs(q) + std::abs(rr) + std::abs(q + rr)) / 2;
      int col = hues[ring % 25];
      bool dark = ((i + 2 * j) % 3 + 3) % 3 == 0 && col != 15;
      int rim = shade[col] ? shade[col] : 8;
      disc(c, x, y, r, rim);
      disc(c, x - 0.6, y - 0.6, r - 1.3, dark ? rim : col);
      disc(c, x - 2.2, y - 2.2, 1.3, dark ? col : 15);
    }
  // The name plate: a dark panel framed twice, so the lettering stands calm on the field.
  bar(c, 44, 118, 595, 338, 0);
  frame(c, 44, 118, 595, 338, 9, 2);
  frame(c, 50, 124, 589, 332, 1, 1);
  text_bands(c, 72, 150, "Tessellon", {6, 6, 6, 6, 6, 6, 6, 6}, 7);
  text_bands(c, 68, 146, "Tessellon", {15, 15, 14, 14, 14, 12, 12, 12}, 7);
  for (int k = 0; k < 23; ++k)
    disc(c, 100 + k * 20, 222, 2.2, (k % 3 == 0) ? 14 : (k % 3 == 1 ? 12 : 11));
  text_centered(c, 320, 244, "a picture book of", 11, 2);
  text_centered(c, 320, 268, "mathematical iteration", 11, 2);
  text_centered(c, 320, 306, "eight demonstrations  -  ver 1.1", 7, 1);
  // The prompt sits on its own dark strip near the bottom.
  bar(c, 132, 420, 507, 452, 0);
  frame(c, 132, 420, 507, 452, 8, 1);
  text_centered(c, 320, 429, "Press any key to begin", 15, 2);
  return c;
}

}  // namespace pics
