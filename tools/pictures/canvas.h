// A 16-colour canvas that the book's pictures are drawn on, with the drawing tools they need
// beyond what the graphics library offers: lines of any thickness, discs, arcs, polygons,
// dithered and patterned fills, and the library's 8x8 font at any whole scale.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pics {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
};
inline bool operator==(const Rgb& a, const Rgb& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b;
}
using Palette = std::array<Rgb, 16>;

// The standard 16-colour palette the program shows most pictures through.
const Palette& standard_palette();

struct Canvas {
  int w = 0;
  int h = 0;
  std::vector<uint8_t> px;
  Palette pal = {};

  Canvas(int width, int height, uint8_t fill = 0);
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h; }
  uint8_t get(int x, int y) const { return inside(x, y) ? px[y * w + x] : 0; }
  void put(int x, int y, int c) {
    if (inside(x, y)) px[y * w + x] = static_cast<uint8_t>(c & 15);
  }
};

// An 8x8 pattern laid on the canvas grid: bit 7 of row byte y % 8 is column x % 8 == 0.
using Pattern = std::array<uint8_t, 8>;
bool pattern_bit(const Pattern& p, int x, int y);
// Ordered-dither mix of two colours: level 0..16 of `b` over `a` (4x4 Bayer matrix).
int dither(int a, int b, int level, int x, int y);

void bar(Canvas& c, int x0, int y0, int x1, int y1, int color);  // corners included
void bar_pattern(Canvas& c, int x0, int y0, int x1, int y1, const Pattern& p, int fg, int bg);
void frame(Canvas& c, int x0, int y0, int x1, int y1, int color, int thickness = 1);
void line(Canvas& c, int x0, int y0, int x1, int y1, int color);
// A line of round pen width `width` between points given in fractional pixels.
void thick_line(Canvas& c, double x0, double y0, double x1, double y1, double width, int color);
void polyline(Canvas& c, const std::vector<std::array<double, 2>>& pts, double width, int color);
void disc(Canvas& c, double cx, double cy, double r, int color);
void ellipse_fill(Canvas& c, double cx, double cy, double rx, double ry, int color);
// An arc of radius r from angle a0 to a1 (radians, y axis pointing down the canvas).
void arc(Canvas& c, double cx, double cy, double r, double a0, double a1, double width, int color);
// Even-odd scanline fill of a polygon sampled at pixel centres.
void polygon(Canvas& c, const std::vector<std::array<double, 2>>& pts, int color);

// Text in the 8x8 console font, each font pixel drawn as a scale x scale block; only the
// glyph's set pixels are drawn. Returns the width drawn.
int text(Canvas& c, int x, int y, const std::string& s, int color, int scale = 1);
int text_width(const std::string& s, int scale = 1);
// Scaled text whose colour changes with the glyph row: bands[r] colours font row r.
void text_bands(Canvas& c, int x, int y, const std::string& s, const std::array<int, 8>& bands,
                int scale);
// Large text whose glyphs are enlarged with bilinear smoothing, so diagonals and round
// letters lose their stair steps; `bands` colours it by height in eighths.
void text_smooth(Canvas& c, int x, int y, const std::string& s, const std::array<int, 8>& bands,
                 int scale);
void text_centered(Canvas& c, int cx, int y, const std::string& s, int color, int scale = 1);

// Copies a rectangle of `src` into `dst` at (dx, dy); with `key` >= 0 that colour is skipped.
void blit(Canvas& dst, const Canvas& src, int sx, int sy, int w, int h, int dx, int dy,
          int key = -1);
Canvas crop(const Canvas& src, int x, int y, int w, int h);

// The 8x8 glyph of a character code, rows from the top, bit 7 leftmost.
const std::array<uint8_t, 8>& glyph(unsigned char ch);

}  // namespace pics
