// The five introduction boards: a title, a few lines on the mathematics, and a diagram.
// They are shown at (0, 10) with a caption under them at row 460, so they are 450 rows high.
#include <cmath>
#include <string>
#include <vector>

#include "tools/pictures/motifs.h"
#include "tools/pictures/pictures.h"

namespace pics {

namespace {

// Many positions below are fixed numbers worked out for this 640 by 450 canvas, so a new size
// would mean moving them too.
constexpr int kW = 640, kH = 450;

// Common frame and title; returns the row where the text starts.
int board_frame(Canvas& c, const std::string& title) {
  frame(c, 4, 4, kW - 5, kH - 5, 9, 2);
  frame(c, 9, 9, kW - 10, kH - 10, 1);
  int tx = (kW - text_width(title, 3)) / 2;
  // The shadow goes first, three pixels right and down, so that the title covers it. Each of the
  // eight colours is for one row of the font's cell, from top to bottom.
  text_smooth(c, tx + 3, 25, title, {6, 6, 6, 6, 6, 6, 6, 6}, 3);
  text_smooth(c, tx, 22, title, {15, 15, 14, 14, 14, 12, 12, 12}, 3);
  for (int x = 60; x < kW - 60; x += 6) disc(c, x + 2.5, 56, 1.3, x % 12 ? 9 : 11);
  return 72;
}

// Lines of text; a line starting with '>' is set in yellow, centred (formulas).
int board_text(Canvas& c, int y, const std::vector<std::string>& lines) {
  // The text is not wrapped: each string is one row of letters, and an empty one still moves y
  // down by 13.
  for (const auto& l : lines) {
    if (!l.empty() && l[0] == '>')
      text_centered(c, kW / 2, y, l.substr(1), 14);
    else
      text(c, 40, y, l, 15);
    y += 13;
  }
  return y;
}

// Draws the series twice, as areas of a square and as hops along a track. The ten text lines end
// at row 72 + 10 x 13 = 202, above both figures.
Canvas board_zeno() {
  Canvas c(kW, kH, 0);
  int y = board_frame(c, "Zeno's Paradox");
  y = board_text(
      c, y,
      {"Zeno of Elea (about 450 BC) argued that a runner never reaches his",
       "goal: first he must cover half of the distance, then half of what",
       "is left, then half of that, and so on, stage after stage for ever.", "",
       "Yet the endless stages add up to a finite distance:", ">1/2 + 1/4 + 1/8 + 1/16 + ...  =  1",
       "", "After n stages only 1/2^n of the way is left, which shrinks below",
       "any bound; at a steady pace the time adds up the same way. In the",
       "race Zeno runs half of the remaining way to the Palladium each time."});
  // Left: the halves, quarters, eighths ... of a square fill the whole square.
  {
    // x, y, w and h are the part not yet filled. They stay fractional, so that halving carries no
    // rounding forward: w goes 150, 75, 37.5.
    double x = 44, y = 234, w = 150, h = 150;
    static const char* part[] = {"1/2", "1/4", "1/8", "1/16"};
    static const int cols[] = {14, 11, 10, 12};
    for (int k = 0; k < 10; ++k) {
      int col = cols[k % 4];
      // k = 0 fills columns 44 to 118 and leaves 119 to 193; k = 1 then fills the top half of
      // those, rows 234 to 308. After ten steps 1/1024 of the square is left.
      if (k % 2 == 0) {  // the left half of what is left
        bar(c, static_cast<int>(x), static_cast<int>(y), static_cast<int>(x + w / 2) - 1,
            static_cast<int>(y + h) - 1, col);
        frame(c, static_cast<int>(x), static_cast<int>(y), static_cast<int>(x + w / 2) - 1,
              static_cast<int>(y + h) - 1, 0);
        if (k / 2 < 2)
          text_centered(c, static_cast<int>(x + w / 4), static_cast<int>(y + h / 2) - 4, part[k],
                        0);
        x += w / 2, w /= 2;
      } else {  // the top half of what is left
        bar(c, static_cast<int>(x), static_cast<int>(y), static_cast<int>(x + w) - 1,
            static_cast<int>(y + h / 2) - 1, col);
        frame(c, static_cast<int>(x), static_cast<int>(y), static_cast<int>(x + w) - 1,
              static_cast<int>(y + h / 2) - 1, 0);
        if (k < 4)
          text_centered(c, static_cast<int>(x + w / 2), static_cast<int>(y + h / 4) - 4, part[k],
                        0);
        y += h / 2, h /= 2;
      }
    }
    frame(c, 43, 233, 44 + 150, 234 + 150, 15);
    text_centered(c, 119, 392, "together: the whole", 7);
  }
  // Right: the way from the start (right) to the goal (left), halved again and again.
  const int x0 = 290, x1 = 600, track = 392;
  // The temple's base is 41 columns wide and ends at 286, just short of x0 = 290, where the track
  // stops.
  int temple = x0 - 44;
  bar(c, temple, track - 3, temple + 40, track, 7);
  for (int k = 0; k < 5; ++k)
    bar(c, temple + 3 + k * 8, track - 42, temple + 6 + k * 8, track - 4, 15);
  bar(c, temple, track - 47, temple + 40, track - 43, 7);
  polygon(
      c,
      {{temple - 2.0, track - 47.0}, {temple + 20.0, track - 58.0}, {temple + 42.0, track - 47.0}},
      15);
  line(c, x0, track + 1, x1, track + 1, 8);
  double x = x1, len = x1 - x0;
  static const char* labels[] = {"1/2", "1/4", "1/8"};
  for (int k = 0; k < 7; ++k) {
    // The way left before hop k is len / 2^k, and each hop takes half of it: 155 pixels, then
    // 77.5, and so on. After seven hops 310 / 128, about 2.4 pixels, remain, so x ends short of
    // x0.
    double nx = x - len / std::pow(2.0, k + 1);
    int col = k % 2 ? 11 : 14;
    bar(c, static_cast<int>(nx) + 1, track - 2, static_cast<int>(x) - 1, track, col);
    std::vector<std::array<double, 2>> hop;
    // Half an ellipse from x, at a = 0, to nx, at a = pi; its height is 0.22 of the hop's length,
    // 34 pixels for the first.
    for (int i = 0; i <= 40; ++i) {
      double a = M_PI * i / 40;
      hop.push_back(
          {(x + nx) / 2 + (x - nx) / 2 * std::cos(a), track - 4 - (x - nx) * 0.22 * std::sin(a)});
    }
    polyline(c, hop, 1.2, col);
    line(c, static_cast<int>(nx), track - 6, static_cast<int>(nx), track + 5, 15);
    if (k < 3) text_centered(c, static_cast<int>((x + nx) / 2), track + 10, labels[k], col);
    x = nx;
  }
  line(c, x1, track - 6, x1, track + 5, 15);
  text_centered(c, x1 - 10, track + 24, "start", 7);
  text_centered(c, temple + 20, track + 10, "goal", 7);
  // The figure is drawn small on its own canvas and then doubled, each pixel becoming a 2 by 2
  // block. Colour 0 is skipped, so what is behind it shows through.
  Canvas man(25, 45, 0);
  runner(man, 0, 0, 3, kRedFigure);
  for (int yy = 0; yy < 45; ++yy)
    for (int xx = 0; xx < 25; ++xx)
      if (man.get(xx, yy))
        bar(c, x1 - 52 + 2 * xx, track - 90 + 2 * yy, x1 - 51 + 2 * xx, track - 89 + 2 * yy,
            man.get(xx, yy));
  return c;
}

Canvas board_cantor() {
  Canvas c(kW, kH, 0);
  int y = board_frame(c, "The Cantor Set");
  y = board_text(c, y,
                 {"Take a line segment and remove its open middle third. Two pieces",
                  "are left: remove the middle third of each, and go on for ever.",
                  "After n steps 2^n pieces remain, each 1/3^n long, so the length",
                  "that is left tends to zero:", ">(2/3)^n  ->  0",
                  "Yet uncountably many points are never removed: exactly the",
                  "numbers in [0, 1] that can be written in base 3 with the digits",
                  "0 and 2 alone. Georg Cantor described the set in 1883."});
  // 486 is 2 x 3^5, so thirds stay whole pixels through five cuts and the last pieces are 2 pixels
  // wide.
  const int x0 = 60, w = 486;
  cantor_rows(c, x0, 222, w, 6, 14, 30, {10, 10, 10, 10, 10, 10});
  static const char* len[] = {"1", "2/3", "4/9", "8/27", "16/81", "32/243"};
  text(c, x0 + w + 14, 208, "length", 7);
  for (int r = 0; r < 6; ++r) text(c, x0 + w + 14, 225 + r * 30, len[r], 11);
  // Base-3 marks under the first cut: the removed third is (0.1, 0.2) in base 3.
  int ty = 222 + 6 * 30 + 4;
  line(c, x0, ty, x0 + w - 1, ty, 7);
  static const char* tick[] = {"0", "1/3", "2/3", "1"};
  for (int k = 0; k < 4; ++k) {
    // The marks fall at 60, 222, 384 and 545; the last is moved back one pixel because the axis
    // ends at x0 + w - 1.
    int tx = x0 + (w * k) / 3 - (k == 3 ? 1 : 0);
    line(c, tx, ty - 3, tx, ty + 3, 7);
    text_centered(c, tx, ty + 8, tick[k], 7);
  }
  return c;
}

Canvas board_superellipse() {
  Canvas c(kW, kH, 0);
  int y = board_frame(c, "Superellipses");
  y = board_text(c, y,
                 {"A superellipse is the curve", ">|x/a|^n + |y/b|^n = 1",
                  "With n = 2 it is an ordinary ellipse and with n = 1 a rhombus; as n",
                  "grows the curve swells out towards the rectangle |x| <= a, |y| <= b.",
                  "Piet Hein chose n = 5/2 for the plan of Sergels torg in Stockholm:",
                  "rounder than a rectangle, squarer than an ellipse. The demonstration",
                  "draws five such curves inside each other, shrinking a and b in equal",
                  "steps, and fills them ring by ring."});
  // Left: one curve for each exponent; right: the five nested curves with n = 5/2.
  const double cx = 170, cy = 318, s = 92;
  // ns, cols and nl run in parallel: the legend takes the colour of the curve with the same index.
  static const double ns[] = {0.7, 1.0, 1.5, 2.0, 2.5, 4.0, 10.0};
  static const int cols[] = {8, 9, 11, 10, 14, 12, 13};
  for (int k = 0; k < 7; ++k) {
    std::vector<std::array<double, 2>> pts;
    for (int i = 0; i <= 400; ++i) {
      double t = 2 * M_PI * i / 400;
      double ct = std::cos(t), st = std::sin(t);
      // With |cos t| and |sin t| raised to 2/n, the n-th powers add up to cos^2 t + sin^2 t = 1,
      // so each point lies on the curve. For n = 1 and t = 45 degrees this gives (0.5, 0.5), on
      // the rhombus. The power is taken of the absolute value and the sign put back, as a negative
      // base with a fractional exponent gives NaN.
      double px = std::copysign(std::pow(std::fabs(ct), 2 / ns[k]), ct);
      double py = std::copysign(std::pow(std::fabs(st), 2 / ns[k]), st);
      pts.push_back({cx + s * px, cy - s * py});
    }
    polyline(c, pts, k == 4 ? 2.2 : 1.2, cols[k]);
  }
  static const char* nl[] = {"n=0.7", "n=1", "n=1.5", "n=2", "n=2.5", "n=4", "n=10"};
  for (int k = 0; k < 7; ++k) text(c, 286, 232 + k * 13, nl[k], cols[k]);
  const Pattern fill3 = {0x00, 0x20, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00};
  // Drawn before the curves, which go on top; the panel's centre, (480, 319), is also the centre
  // given to superellipses.
  bar_pattern(c, 350, 226, 610, 412, fill3, 2, 0);
  superellipses(c, 480, 319, 120, 80, 2.5, 5, {2, 10, 14, 11, 3}, 15);
  return c;
}

Canvas board_hilbert() {
  Canvas c(kW, kH, 0);
  int y = board_frame(c, "Space-Filling Curves");
  y = board_text(c, y,
                 {"In 1890 Giuseppe Peano found a curve that passes through every",
                  "point of a square. A year later David Hilbert gave a simpler one.",
                  "Each order of the Hilbert curve is made of four copies of the order",
                  "before, at half the size, turned so that they join end to end.",
                  ">order n: 4^n cells, 4^n - 1 steps of length 1/2^n",
                  "As the order grows the curves converge to a continuous curve that",
                  "fills the whole square, although no finite order ever does."});
  static const int cols[] = {11, 10, 14, 13};
  const int size = 104, gap = 16, top = 246;
  // Five squares and four gaps take 5 x 104 + 4 x 16 = 584 pixels, so the row starts at 28.
  int x = (kW - (5 * size + 4 * gap)) / 2;
  for (int o = 1; o <= 5; ++o) {
    frame(c, x - 3, top - 3, x + size + 2, top + size + 2, 8);
    // Each order is four copies of the one before: one colour for each copy, white for the
    // three steps that join them.
    auto pts = hilbert_points(o, x, top, size);
    // The points are split into four equal runs in the order of the curve. With one point a cell,
    // order 1 has a single point in each run, for which polyline draws nothing, so its shape comes
    // from the three joins alone.
    size_t q = pts.size() / 4;
    // At order 5 a cell is 104 / 32 = 3.25 pixels wide, so a 2-pixel pen would nearly close the
    // gaps between strands.
    double pen = o < 3 ? 2.0 : 1.0;
    for (size_t k = 0; k < 4; ++k) {
      std::vector<std::array<double, 2>> part(pts.begin() + k * q, pts.begin() + (k + 1) * q);
      polyline(c, part, pen, o == 1 ? 14 : cols[k]);
      if (k > 0)
        thick_line(c, pts[k * q - 1][0], pts[k * q - 1][1], pts[k * q][0], pts[k * q][1], pen,
                   o == 1 ? 14 : 15);
    }
    text_centered(c, x + size / 2, top + size + 12, "order " + std::to_string(o), 7);
    x += size + gap;
  }
  text_centered(c, kW / 2, top + size + 36,
                "each colour is one copy of the order before; white steps join them", 7);
  return c;
}

Canvas board_golden() {
  Canvas c(kW, kH, 0);
  int y = board_frame(c, "The Golden Rectangle");
  y = board_text(c, y,
                 {"A rectangle is golden when its sides are in the ratio",
                  ">phi = (1 + sqrt 5) / 2 = 1.6180339...",
                  "Cut a square from it and the piece that is left is golden again,",
                  "because phi / 1 = 1 / (phi - 1), that is phi^2 = phi + 1. Cutting",
                  "over and over leaves squares that shrink by 1/phi each time, and",
                  "quarter circles drawn in them join into the golden spiral, which",
                  "winds in towards a single point."});
  const double w = 330;
  const double x0 = 90, y0 = 196;
  golden(c, x0, y0, w, 10, {5, 6, 7, 8, 9, 3, 4, 2, 13, 11}, 0, 14, 2.0);
  const double phi = (1 + std::sqrt(5.0)) / 2;
  double h = w / phi;
  // The labels take the cut square, of side h, to be at the left: its 1 is centred at x0 + h / 2,
  // and phi - 1 further down at the middle of the strip beside it, which is w - h wide.
  text(c, static_cast<int>(x0 + h / 2) - 4, static_cast<int>(y0 + h) + 8, "1", 15);
  // A dimension line for the long side.
  int dy = static_cast<int>(y0 + h) + 26, dx0 = static_cast<int>(x0),
      dx1 = static_cast<int>(x0 + w) - 1;
  line(c, dx0, dy, dx1, dy, 7);
  line(c, dx0, dy - 3, dx0, dy + 3, 7);
  line(c, dx1, dy - 3, dx1, dy + 3, 7);
  // Clears a gap in the dimension line for the label, so it must come after the line and before
  // the text.
  bar(c, (dx0 + dx1) / 2 - 16, dy - 4, (dx0 + dx1) / 2 + 16, dy + 4, 0);
  text_centered(c, (dx0 + dx1) / 2, dy - 3, "phi", 15);
  text(c, static_cast<int>(x0 + h + (w - h) / 2) - 28, static_cast<int>(y0 + h) + 8, "phi - 1", 15);
  text(c, static_cast<int>(x0) - 14, static_cast<int>(y0 + h / 2) - 4, "1", 15);
  // The ratios of the squares, beside the figure.
  int tx = 452, ty = 232;
  text(c, tx, ty, "sides of the squares", 11);
  static const char* s[] = {"1", "1/phi", "1/phi^2", "1/phi^3", "..."};
  // The first five colours handed to golden, in the same order; a change there must be repeated
  // here.
  static const int cs[] = {5, 6, 7, 8, 9};
  for (int k = 0; k < 5; ++k) {
    bar(c, tx, ty + 18 + k * 16, tx + 9, ty + 27 + k * 16, cs[k]);
    text(c, tx + 16, ty + 19 + k * 16, s[k], 15);
  }
  return c;
}

}  // namespace

// Any number outside 1 to 4 gives the golden rectangle; book.cpp asks for it with 5.
Canvas draw_board(int n) {
  switch (n) {
    case 1:
      return board_zeno();
    case 2:
      return board_cantor();
    case 3:
      return board_superellipse();
    case 4:
      return board_hilbert();
    default:
      return board_golden();
  }
}

}  // namespace pics
