#include "icon.h"

#include <algorithm>

#include "machine/video_card.h"

namespace pc::sdl {
namespace {

// Cell (x, y) of the d-th step along a Hilbert curve over an n x n grid (n a power of two).
void hilbert_cell(int n, int d, int* x, int* y) {
  *x = 0;
  *y = 0;
  for (int s = 1, t = d; s < n; s *= 2, t /= 4) {
    const int rx = 1 & (t / 2);
    const int ry = 1 & (t ^ rx);
    if (ry == 0) {
      if (rx == 1) {
        *x = s - 1 - *x;
        *y = s - 1 - *y;
      }
      std::swap(*x, *y);
    }
    *x += s * rx;
    *y += s * ry;
  }
}

}  // namespace

std::vector<uint8_t> draw_icon(int size) {
  std::vector<uint8_t> px(static_cast<size_t>(size) * size, kIconPaper);
  // Small icons take a coarser curve, so its lines stay apart.
  const int cells = size <= 32 ? 4 : 8;
  const int cell = size / cells;
  const int pen = std::max(1, size / 24);
  auto fill = [&](int x0, int y0, int x1, int y1) {
    for (int y = std::min(y0, y1); y <= std::max(y0, y1) + pen - 1; ++y) {
      for (int x = std::min(x0, x1); x <= std::max(x0, x1) + pen - 1; ++x) {
        px[static_cast<size_t>(y) * size + x] = kIconInk;
      }
    }
  };
  int px0 = 0;
  int py0 = 0;
  for (int d = 0; d < cells * cells; ++d) {
    int cx = 0;
    int cy = 0;
    hilbert_cell(cells, d, &cx, &cy);
    // Each cell's centre, less half the pen, so the line sits on it.
    const int x = cx * cell + (cell - pen) / 2;
    const int y = cy * cell + (cell - pen) / 2;
    if (d > 0) fill(px0, py0, x, y);
    px0 = x;
    py0 = y;
  }
  return px;
}

void icon_palette(uint8_t rgb[16][3]) {
  // What a card shows after a mode set: the standard palette through the default DAC.
  VideoCard card;
  card.set_mode(0x12);
  card.palette_rgb(rgb);
}

}  // namespace pc::sdl
