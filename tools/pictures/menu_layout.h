// Where the menu's tiles lie in the menu picture. The menu draws its highlight box at screen
// corner (x, y) with the picture at (10, 10); the box area is 156 x 81 and the 3-pixel white
// outline covers its rows and columns 1 to 3 from each edge. Tile panels sit inside that.
#pragma once

namespace pics {

// Widths throughout the book are multiples of 16 pixels or end just short of one, so each PCX
// plane line is an even number of bytes with no padding byte.
constexpr int kMenuWidth = 624;
constexpr int kMenuHeight = 330;
constexpr int kMenuX = 10, kMenuY = 10;  // where the program shows the picture

struct TileRect {
  int x0, y0, x1, y1;  // inclusive, picture coordinates
};

// The box area of tile t (0..8) in picture coordinates.
inline TileRect tile_box(int t) {
  static const int uplef[9][2] = {{27, 14},   {213, 14}, {398, 14},  {27, 114}, {213, 114},
                                  {398, 114}, {27, 221}, {213, 221}, {398, 221}};
  int x = uplef[t][0] - kMenuX, y = uplef[t][1] - kMenuY;
  return {x, y, x + 155, y + 80};
}

// Inside the highlight: what the outline never touches.
inline TileRect tile_inner(int t) {
  TileRect b = tile_box(t);
  return {b.x0 + 4, b.y0 + 4, b.x1 - 4, b.y1 - 4};
}

// The tile's panel, one pixel clear of the highlight all round.
inline TileRect tile_panel(int t) {
  TileRect b = tile_inner(t);
  return {b.x0 + 1, b.y0 + 1, b.x1 - 1, b.y1 - 1};
}

}  // namespace pics
