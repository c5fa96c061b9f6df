/*
 * Draws shapes and lettering into a Canvas, a grid of colour numbers with a palette of its own.
 * The round, thick and polygon shapes test pixel centres, at x + 0.5 and y + 0.5, against the
 * exact outline, so a pixel is wholly in or out and nothing is blended. Simpler calls rest on a
 * few basic ones: frame on bar, polyline on thick_line, disc on ellipse_fill. Lettering uses one
 * font table, read through the graphics library's card the first time a glyph is wanted and kept
 * from then on.
 */
#include "tools/pictures/canvas.h"

#include "dos/dos.h"
#include "graphics/graphics.h"
#include "tools/pictures/card.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace pics {

const Palette& standard_palette() {
  static const Palette p = {{{0x00, 0x00, 0x00},
                             {0x00, 0x00, 0xAA},
                             {0x00, 0xAA, 0x00},
                             {0x00, 0xAA, 0xAA},
                             {0xAA, 0x00, 0x00},
                             {0xAA, 0x00, 0xAA},
                             {0xAA, 0x55, 0x00},
                             {0xAA, 0xAA, 0xAA},
                             {0x55, 0x55, 0x55},
                             {0x55, 0x55, 0xFF},
                             {0x55, 0xFF, 0x55},
                             {0x55, 0xFF, 0xFF},
                             {0xFF, 0x55, 0x55},
                             {0xFF, 0x55, 0xFF},
                             {0xFF, 0xFF, 0x55},
                             {0xFF, 0xFF, 0xFF}}};
  return p;
}

Canvas::Canvas(int width, int height, uint8_t fill)
    : w(width), h(height), px(static_cast<size_t>(width) * height, fill), pal(standard_palette()) {}

// The leftmost pixel is the top bit. The pattern is tied to the canvas origin, not to the shape,
// so neighbouring areas join without a seam. The doubled remainder keeps negative coordinates in
// range: x = -1 gives 7, the last column.
bool pattern_bit(const Pattern& p, int x, int y) {
  return (p[((y % 8) + 8) % 8] >> (7 - ((x % 8) + 8) % 8)) & 1;
}

// A 4 by 4 threshold grid, repeated over the canvas: level 0 gives only a, 16 only b, and 4 gives
// b at four pixels of each sixteen.
int dither(int a, int b, int level, int x, int y) {
  static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  return bayer[y & 3][x & 3] < level ? b : a;
}

void bar(Canvas& c, int x0, int y0, int x1, int y1, int color) {
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  for (int y = std::max(y0, 0); y <= std::min(y1, c.h - 1); ++y)
    for (int x = std::max(x0, 0); x <= std::min(x1, c.w - 1); ++x) c.put(x, y, color);
}

// Unlike bar, this does not swap the corners, so x0 > x1 or y0 > y1 draws nothing.
void bar_pattern(Canvas& c, int x0, int y0, int x1, int y1, const Pattern& p, int fg, int bg) {
  for (int y = std::max(y0, 0); y <= std::min(y1, c.h - 1); ++y)
    for (int x = std::max(x0, 0); x <= std::min(x1, c.w - 1); ++x)
      c.put(x, y, pattern_bit(p, x, y) ? fg : bg);
}

// Thickness grows inwards from the given corners.
void frame(Canvas& c, int x0, int y0, int x1, int y1, int color, int thickness) {
  for (int t = 0; t < thickness; ++t) {
    bar(c, x0 + t, y0 + t, x1 - t, y0 + t, color);
    bar(c, x0 + t, y1 - t, x1 - t, y1 - t, color);
    bar(c, x0 + t, y0 + t, x0 + t, y1 - t, color);
    bar(c, x1 - t, y0 + t, x1 - t, y1 - t, color);
  }
}

void line(Canvas& c, int x0, int y0, int x1, int y1, int color) {
  int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  // err tells which axis steps next, and both may in one turn. From (0, 0) to (3, 1) it starts at
  // 2 and the pixels are (0, 0), (1, 0), (2, 1) and (3, 1).
  int err = dx + dy;
  for (;;) {
    c.put(x0, y0, color);
    if (x0 == x1 && y0 == y1) break;
    int e2 = 2 * err;
    if (e2 >= dy) err += dy, x0 += sx;
    if (e2 <= dx) err += dx, y0 += sy;
  }
}

// Distance from (px, py) to the segment, for pens of any width.
static double seg_dist(double px, double py, double x0, double y0, double x1, double y1) {
  double vx = x1 - x0, vy = y1 - y0;
  double len2 = vx * vx + vy * vy;
  // t is the place of the nearest point along the segment; clamping it gives thick lines round
  // ends. A segment of no length counts as a point, which avoids dividing by zero.
  double t = len2 > 0 ? ((px - x0) * vx + (py - y0) * vy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  double dx = px - (x0 + t * vx), dy = py - (y0 + t * vy);
  return std::sqrt(dx * dx + dy * dy);
}

void thick_line(Canvas& c, double x0, double y0, double x1, double y1, double width, int color) {
  // A very thin pen could pass between pixel centres and leave gaps, so it becomes a one-pixel
  // line instead.
  if (width <= 1.0) {
    line(c, static_cast<int>(std::lround(x0)), static_cast<int>(std::lround(y0)),
         static_cast<int>(std::lround(x1)), static_cast<int>(std::lround(y1)), color);
    return;
  }
  double r = width / 2;
  int xa = static_cast<int>(std::floor(std::min(x0, x1) - r - 1));
  int xb = static_cast<int>(std::ceil(std::max(x0, x1) + r + 1));
  int ya = static_cast<int>(std::floor(std::min(y0, y1) - r - 1));
  int yb = static_cast<int>(std::ceil(std::max(y0, y1) + r + 1));
  for (int y = ya; y <= yb; ++y)
    for (int x = xa; x <= xb; ++x)
      if (seg_dist(x + 0.5, y + 0.5, x0, y0, x1, y1) <= r) c.put(x, y, color);
}

void polyline(Canvas& c, const std::vector<std::array<double, 2>>& pts, double width, int color) {
  for (size_t i = 1; i < pts.size(); ++i)
    thick_line(c, pts[i - 1][0], pts[i - 1][1], pts[i][0], pts[i][1], width, color);
}

void disc(Canvas& c, double cx, double cy, double r, int color) {
  ellipse_fill(c, cx, cy, r, r, color);
}

void ellipse_fill(Canvas& c, double cx, double cy, double rx, double ry, int color) {
  for (int y = static_cast<int>(std::floor(cy - ry - 1)); y <= static_cast<int>(cy + ry + 1); ++y)
    for (int x = static_cast<int>(std::floor(cx - rx - 1)); x <= static_cast<int>(cx + rx + 1);
         ++x) {
      double u = (x + 0.5 - cx) / rx, v = (y + 0.5 - cy) / ry;
      if (u * u + v * v <= 1.0) c.put(x, y, color);
    }
}

void arc(Canvas& c, double cx, double cy, double r, double a0, double a1, double width, int color) {
  if (a1 < a0) std::swap(a0, a1);
  double ro = r + width / 2, ri = std::max(0.0, r - width / 2);
  for (int y = static_cast<int>(std::floor(cy - ro - 1)); y <= static_cast<int>(cy + ro + 1); ++y)
    for (int x = static_cast<int>(std::floor(cx - ro - 1)); x <= static_cast<int>(cx + ro + 1);
         ++x) {
      double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      double d = std::hypot(dx, dy);
      if (d > ro || d < ri) continue;
      // Rows grow downwards, so angles grow clockwise on screen. atan2 gives -pi to pi, which is
      // turned into the range starting at a0: with a0 = 3 and a1 = 4, -2.5 becomes 3.78 and is
      // drawn.
      double a = std::atan2(dy, dx);
      const double tau = 2 * M_PI;
      while (a < a0) a += tau;
      while (a > a0 + tau) a -= tau;
      if (a <= a1) c.put(x, y, color);
    }
}

void polygon(Canvas& c, const std::vector<std::array<double, 2>>& pts, int color) {
  if (pts.size() < 3) return;
  double ymin = pts[0][1], ymax = pts[0][1];
  for (auto& p : pts) ymin = std::min(ymin, p[1]), ymax = std::max(ymax, p[1]);
  for (int y = static_cast<int>(std::floor(ymin)); y <= static_cast<int>(std::ceil(ymax)); ++y) {
    double sy = y + 0.5;
    std::vector<double> xs;
    for (size_t i = 0; i < pts.size(); ++i) {
      auto& a = pts[i];
      auto& b = pts[(i + 1) % pts.size()];
      // An edge counts at only one of its ends, so a corner lying on the scan line is not counted
      // twice where the outline passes through it. Level edges never count, so the division below
      // has no zero.
      if ((a[1] <= sy && b[1] > sy) || (b[1] <= sy && a[1] > sy))
        xs.push_back(a[0] + (sy - a[1]) * (b[0] - a[0]) / (b[1] - a[1]));
    }
    std::sort(xs.begin(), xs.end());
    // The sorted crossings pair up as entry and exit, so where a polygon overlaps itself the parts
    // cancel out: the even-odd rule.
    for (size_t i = 0; i + 1 < xs.size(); i += 2)
      for (int x = static_cast<int>(std::ceil(xs[i] - 0.5));
           x <= static_cast<int>(std::floor(xs[i + 1] - 0.5)); ++x)
        c.put(x, y, color);
  }
}

// ---- font --------------------------------------------------------------------------------

namespace {

struct Font {
  std::array<std::array<uint8_t, 8>, 256> by_char{};
};

// The glyphs are the graphics library's own: each character is written with outtextxy on
// the off-screen 640 x 480 card and its 8 x 8 cell read back, so the book's lettering is the
// lettering the program writes its captions in.
Font load_font() {
  card_open();
  graphics::setcolor(15);
  Font f;
  // Character 0 would end the string, so its cell stays blank. The rest lie 64 to a row: 65 goes
  // to x = 8, y = 8.
  for (int ch = 1; ch < 256; ++ch) {
    int x = (ch % 64) * 8, y = (ch / 64) * 8;
    const char s[2] = {static_cast<char>(ch), 0};
    graphics::outtextxy(x, y, s);
    for (int r = 0; r < 8; ++r) {
      uint8_t row = 0;
      for (int b = 0; b < 8; ++b)
        if (graphics::getpixel(x + b, y + r) != 0) row |= static_cast<uint8_t>(0x80 >> b);
      f.by_char[ch][r] = row;
    }
  }
  card_close();
  return f;
}

const Font& font() {
  static const Font f = load_font();
  return f;
}

}  // namespace

const std::array<uint8_t, 8>& glyph(unsigned char ch) {
  return font().by_char[ch];
}

int text(Canvas& c, int x, int y, const std::string& s, int color, int scale) {
  std::array<int, 8> bands;
  bands.fill(color);
  text_bands(c, x, y, s, bands, scale);
  return text_width(s, scale);
}

int text_width(const std::string& s, int scale) {
  return static_cast<int>(s.size()) * 8 * scale;
}

void text_bands(Canvas& c, int x, int y, const std::string& s, const std::array<int, 8>& bands,
                int scale) {
  int cx = x;
  for (unsigned char ch : s) {
    const auto& g = glyph(ch);
    for (int r = 0; r < 8; ++r)
      for (int b = 0; b < 8; ++b)
        if ((g[r] >> (7 - b)) & 1)
          bar(c, cx + b * scale, y + r * scale, cx + b * scale + scale - 1,
              y + r * scale + scale - 1, bands[r]);
    cx += 8 * scale;
  }
}

void text_smooth(Canvas& c, int x, int y, const std::string& s, const std::array<int, 8>& bands,
                 int scale) {
  const int n = static_cast<int>(s.size());
  auto bit = [&](int gx, int gy) {
    if (gx < 0 || gy < 0 || gx >= 8 * n || gy >= 8) return 0.0;
    return static_cast<double>((glyph(static_cast<unsigned char>(s[gx / 8]))[gy] >> (7 - gx % 8)) &
                               1);
  };
  for (int py = 0; py < 8 * scale; ++py)
    for (int px = 0; px < 8 * n * scale; ++px) {
      // Maps a pixel centre back to the font's grid, where the four nearest dots are weighed by
      // distance. At scale 3 the corner pixel of a dot with blanks above, beside and diagonally
      // gets 2/3 x 2/3 = 0.44, below 0.5, so corners are rounded; at scale 1 the glyph comes out
      // unchanged.
      double u = (px + 0.5) / scale - 0.5, v = (py + 0.5) / scale - 0.5;
      int u0 = static_cast<int>(std::floor(u)), v0 = static_cast<int>(std::floor(v));
      double fu = u - u0, fv = v - v0;
      double val = bit(u0, v0) * (1 - fu) * (1 - fv) + bit(u0 + 1, v0) * fu * (1 - fv) +
                   bit(u0, v0 + 1) * (1 - fu) * fv + bit(u0 + 1, v0 + 1) * fu * fv;
      if (val >= 0.5) c.put(x + px, y + py, bands[std::min(7, py * 8 / (8 * scale))]);
    }
}

void text_centered(Canvas& c, int cx, int y, const std::string& s, int color, int scale) {
  text(c, cx - text_width(s, scale) / 2, y, s, color, scale);
}

void blit(Canvas& dst, const Canvas& src, int sx, int sy, int w, int h, int dx, int dy, int key) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Parts of the rectangle outside the source are skipped, so dst keeps its own pixels there,
      // as it does where the source holds key.
      if (!src.inside(sx + x, sy + y)) continue;
      int v = src.get(sx + x, sy + y);
      if (v != key) dst.put(dx + x, dy + y, v);
    }
}

Canvas crop(const Canvas& src, int x, int y, int w, int h) {
  Canvas out(w, h);
  // blit copies colour numbers only, so the palette has to come across separately.
  out.pal = src.pal;
  blit(out, src, x, y, w, h, 0, 0);
  return out;
}

}  // namespace pics
