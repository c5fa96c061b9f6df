// The opening picture: the book's name over a field of coloured beads laid on a triangular
// lattice, three-coloured so that no two neighbours match, in rings of hue from the centre.
#include <cmath>
#include <cstdlib>

#include "tools/pictures/pictures.h"

namespace pics {

Canvas draw_dots1() {
  Canvas c(640, 480, 0);
  const double dx = 20, dy = 20 * std::sqrt(3.0) / 2, r_bead = 6.2;
  // The beads are grouped in hexagonal flowers of seven, which tile the plane; the flowers
  // form a lattice of their own, three-coloured so that no two neighbours match, with the
  // colours changing in bands out from the centre.
  static const int sets[4][3] = {{14, 12, 13}, {11, 9, 10}, {12, 13, 14}, {10, 11, 9}};
  static const int petal_dir[7][2] = {{0, 0}, {1, 0}, {-1, 1}, {0, 1}, {0, -1}, {1, -1}, {-1, 0}};
  static const int rim_of[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7};
  for (int j = -1; j * dy < 480 + dy; ++j)
    for (int i = -1; i * dx < 640 + dx; ++i) {
      double x = 320 + (i - 16) * dx + ((j & 1) ? dx / 2 : 0);
      double y = 240 + (j - 14) * dy;
      // Axial lattice coordinates relative to the centre bead.
      int r = j - 14, q = i - 16 - (j - (j & 1)) / 2 + 7;
      int k = ((q + 3 * r) % 7 + 7) % 7;
      int cq = q - petal_dir[k][0], cr = r - petal_dir[k][1];
      int a = (3 * cq + cr) / 7, b = (2 * cr - cq) / 7;
      int band = (std::abs(a) + std::abs(b) + std::abs(a + b)) / 2;
      int col = sets[band % 4][((a - b) % 3 + 3) % 3];
      int rim = rim_of[col];
      // Petals lean in towards their flower's centre, so the flowers stand apart.
      if (k != 0) {
        double ux = petal_dir[k][0] + petal_dir[k][1] * 0.5, uy = petal_dir[k][1] * 0.866;
        x -= ux * 2.6, y -= uy * 2.6;
      }
      disc(c, x, y, r_bead, rim);
      disc(c, x - 0.6, y - 0.6, r_bead - 1.3, k == 0 ? 15 : col);
      disc(c, x - 2.2, y - 2.2, 1.3, k == 0 ? col : 15);
    }
  // The name plate: a dark panel framed twice, so the lettering stands calm on the field.
  bar(c, 44, 118, 595, 338, 0);
  frame(c, 44, 118, 595, 338, 9, 2);
  frame(c, 50, 124, 589, 332, 1, 1);
  text_smooth(c, 72, 150, "Tessellon", {6, 6, 6, 6, 6, 6, 6, 6}, 7);
  text_smooth(c, 68, 146, "Tessellon", {15, 15, 14, 14, 14, 12, 12, 12}, 7);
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
