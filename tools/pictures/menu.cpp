// The menu picture: nine tiles, each a small drawing of its demonstration over its name, laid
// exactly under the boxes the menu highlights, so the highlight frames a tile and never cuts
// into its art.
#include <cmath>

#include "host/screen_words.h"

#include "tools/pictures/menu_layout.h"
#include "tools/pictures/motifs.h"
#include "tools/pictures/pictures.h"

namespace pics {

namespace {

// Art area of a tile: inside the panel, above the name.
struct Area {
  int x0, y0, x1, y1;
  int cx() const { return (x0 + x1) / 2; }
  int cy() const { return (y0 + y1) / 2; }
};

const Pattern kFill3 = {0x00, 0x20, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00};

void tile_cantor(Canvas& c, const Area& a) {
  cantor_rows(c, a.x0 + 7, a.y0 + 6, 126, 5, 5, 10, {10, 10, 10, 10, 10});
}

void tile_zeno(Canvas& c, const Area& a) {
  int ground = a.y1 - 4;
  // The goal: a little temple at the left.
  bar(c, a.x0 + 4, ground - 2, a.x0 + 30, ground, 7);
  for (int k = 0; k < 4; ++k)
    bar(c, a.x0 + 6 + k * 7, ground - 24, a.x0 + 8 + k * 7, ground - 3, 15);
  bar(c, a.x0 + 4, ground - 28, a.x0 + 30, ground - 25, 7);
  polygon(c,
          {{a.x0 + 3.0, ground - 28.0}, {a.x0 + 17.0, ground - 36.0}, {a.x0 + 32.0, ground - 28.0}},
          15);
  line(c, a.x0 + 32, ground + 1, a.x1 - 2, ground + 1, 6);
  // Each jump covers half of what is left, so the arcs shrink towards the goal.
  double goal = a.x0 + 33, start = a.x1 - 4, len = start - goal;
  double x = start;
  for (int k = 0; k < 5; ++k) {
    double nx = x - len / std::pow(2.0, k + 1);
    double mid = (x + nx) / 2, r = (x - nx) / 2;
    arc(c, mid, ground, r, M_PI, 2 * M_PI, 1.0, k % 2 ? 11 : 14);
    line(c, static_cast<int>(nx), ground - 1, static_cast<int>(nx), ground + 2, 15);
    x = nx;
  }
  runner(c, a.x1 - 30, ground - 44, 2, kRedFigure);
}

void tile_superellipses(Canvas& c, const Area& a) {
  bar_pattern(c, a.x0 + 14, a.y0, a.x1 - 14, a.y1, kFill3, 2, 0);
  superellipses(c, a.cx() + 0.5, a.cy() + 1, 46, 26, 2.5, 5, {2, 10, 14, 11, 3}, 15);
}

void tile_blocks(Canvas& c, const Area& a) {
  // The demonstration's staircase: nine blocks in the first column down to one in the last,
  // each column in its own colour.
  const int uw = 8, uh = 5;
  static const int cols[] = {10, 14, 11, 12, 13, 9};
  int x = a.x0 + 6, base = a.y1 - 1;
  for (int col = 0; col < 9; ++col)
    for (int k = 0; k < 9 - col; ++k) {
      int x0 = x + col * uw, y1 = base - k * uh;
      bar(c, x0, y1 - uh + 1, x0 + uw - 1, y1, cols[col % 6]);
      frame(c, x0, y1 - uh + 1, x0 + uw - 1, y1, 0);
    }
  text(c, a.x0 + 86, a.y0 + 18, "=45", 15, 2);
}

void tile_golden(Canvas& c, const Area& a) {
  golden(c, a.cx() - 42, a.y0 + 1, 84, 7, {5, 6, 7, 8, 9, 4, 3}, 0, 14, 1.6);
}

void tile_sequence(Canvas& c, const Area& a) {
  for (int d = 1; d <= 3; ++d) mirror_digit(c, d, a.x0 + 4 + d * 27, a.y0 + 12, 26, 2.2, 14);
  text(c, a.x0 + 114, a.y0 + 12, "?", 15, 3);
}

void tile_midpoint(Canvas& c, const Area& a) {
  std::vector<std::array<double, 2>> poly = {{a.x0 + 30.0, a.y0 + 4.0},
                                             {a.x1 - 28.0, a.y0 + 10.0},
                                             {a.x1 - 34.0, a.y1 - 2.0},
                                             {a.x0 + 60.0, a.y1 - 6.0},
                                             {a.x0 + 26.0, a.y1 - 14.0}};
  midpoint_polygons(c, poly, 7, {15, 11, 9, 13, 12, 14, 10, 3}, 1.0);
}

void tile_hilbert(Canvas& c, const Area& a) {
  auto pts = hilbert_points(4, a.cx() - 24, a.y0 + 3, 48);
  polyline(c, pts, 1.0, 11);
  bar(c, static_cast<int>(pts.front()[0]) - 1, static_cast<int>(pts.front()[1]) - 1,
      static_cast<int>(pts.front()[0]) + 1, static_cast<int>(pts.front()[1]) + 1, 14);
  bar(c, static_cast<int>(pts.back()[0]) - 1, static_cast<int>(pts.back()[1]) - 1,
      static_cast<int>(pts.back()[0]) + 1, static_cast<int>(pts.back()[1]) + 1, 12);
}

void tile_quit(Canvas& c, const Area& a) {
  // An open door with the way out.
  int x0 = a.cx() - 24, y0 = a.y0 + 3, y1 = a.y1 - 1;
  bar(c, x0, y0, x0 + 26, y1, 14);
  bar(c, x0 + 2, y0 + 2, x0 + 24, y1, 15);
  polygon(
      c,
      {{x0 + 26.0, y0 + 0.0}, {x0 + 40.0, y0 + 7.0}, {x0 + 40.0, y1 + 1.0}, {x0 + 26.0, y1 + 1.0}},
      6);
  disc(c, x0 + 36, (y0 + y1) / 2.0, 1.5, 14);
  polygon(c,
          {{x0 - 20.0, (y0 + y1) / 2.0 - 3},
           {x0 + 6.0, (y0 + y1) / 2.0 - 3},
           {x0 + 6.0, (y0 + y1) / 2.0 - 9},
           {x0 + 17.0, (y0 + y1) / 2.0 + 0.5},
           {x0 + 6.0, (y0 + y1) / 2.0 + 10},
           {x0 + 6.0, (y0 + y1) / 2.0 + 4},
           {x0 - 20.0, (y0 + y1) / 2.0 + 4}},
          12);
}

}  // namespace

Canvas draw_menu2() {
  Canvas c(kMenuWidth, kMenuHeight, 0);
  static void (*art[9])(Canvas&, const Area&) = {tile_cantor,   tile_zeno,    tile_superellipses,
                                                 tile_blocks,   tile_golden,  tile_sequence,
                                                 tile_midpoint, tile_hilbert, tile_quit};
  for (int t = 0; t < 9; ++t) {
    TileRect p = tile_panel(t);
    frame(c, p.x0, p.y0, p.x1, p.y1, 8);
    // Each drawing is made on its own small canvas, so nothing it draws can reach past its
    // art area.
    Area a{p.x0 + 4, p.y0 + 3, p.x1 - 4, p.y1 - 14};
    Canvas art_canvas(a.x1 - a.x0 + 1, a.y1 - a.y0 + 1, 0);
    art[t](art_canvas, Area{0, 0, art_canvas.w - 1, art_canvas.h - 1});
    blit(c, art_canvas, 0, 0, art_canvas.w, art_canvas.h, a.x0, a.y0);
    text_centered(c, (p.x0 + p.x1 + 1) / 2, p.y1 - 10, pc::kMenuTiles[t], t == 8 ? 12 : 15);
  }
  // The book's name down the free strip at the right, and a line under the tiles.
  const std::string name = "TESSELLON";
  for (size_t k = 0; k < name.size(); ++k)
    text_bands(c, 578, 16 + static_cast<int>(k) * 31, std::string(1, name[k]),
               {15, 15, 14, 14, 14, 12, 12, 12}, 2);
  text_centered(c, 280, 304, "a picture book of mathematical iteration", 7);
  return c;
}

}  // namespace pics
