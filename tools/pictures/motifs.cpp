/*
 * Draws mathematical figures and a running man from plain geometry, handing the results to the
 * canvas tools as bars, lines, arcs and single pixels. Shapes are worked out in doubles and
 * rounded only when pixels are chosen, so rounding does not build up from one subdivision to the
 * next. Some functions only return geometry: golden paints what cut_square cuts off, and
 * mirror_digit strokes the paths of digit_strokes. Nothing is kept between calls, and later paint
 * covers earlier, so drawing order matters in the layered figures.
 */
#include "tools/pictures/motifs.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace pics {

void cantor_rows(Canvas& c, int x, int y, int w, int rows, int bar_h, int step,
                 const std::vector<int>& colors) {
  std::vector<std::array<double, 2>> pieces{{0.0, static_cast<double>(w)}};
  for (int r = 0; r < rows; ++r) {
    // Rows beyond the list repeat its last colour, so `colors` needs at least one entry.
    int col = colors[std::min<size_t>(r, colors.size() - 1)];
    for (auto& p : pieces) {
      int a = x + static_cast<int>(std::lround(p[0]));
      int b = x + static_cast<int>(std::lround(p[1])) - 1;
      // The right end is inclusive: with w = 126, row 1 covers x to x + 41 and x + 84 to x + 125.
      // The max keeps a piece that rounds to no width visible as one pixel.
      bar(c, a, y + r * step, std::max(a, b), y + r * step + bar_h - 1, col);
    }
    std::vector<std::array<double, 2>> next;
    for (auto& p : pieces) {
      double third = (p[1] - p[0]) / 3;
      next.push_back({p[0], p[0] + third});
      next.push_back({p[1] - third, p[1]});
    }
    pieces = next;
  }
}

// The curve of order n as the usual rotation-and-reflection recursion over quadrants, with
// the entry at the lower left and the exit at the lower right.
std::vector<std::array<double, 2>> hilbert_points(int order, double x, double y, double size) {
  int n = 1 << order;
  std::vector<std::array<double, 2>> pts;
  for (int d = 0; d < n * n; ++d) {
    int rx, ry, t = d, px = 0, py = 0;
    // Reads d in base 4, lowest digit first; digits 0, 1, 2, 3 choose the quadrants lower left,
    // upper left, upper right, lower right. The turn must come before the offset, because it
    // applies to the smaller curve of side s built so far.
    for (int s = 1; s < n; s *= 2) {
      rx = 1 & (t / 2);
      ry = 1 & (t ^ rx);
      if (ry == 0) {
        if (rx == 1) px = s - 1 - px, py = s - 1 - py;
        std::swap(px, py);
      }
      px += s * rx;
      py += s * ry;
      t /= 4;
    }
    double cell = size / n;
    // Points sit at cell centres, and y is flipped because the curve counts upwards while the
    // canvas counts down.
    pts.push_back({x + (px + 0.5) * cell, y + size - (py + 0.5) * cell});
  }
  return pts;
}

void superellipses(Canvas& c, double cx, double cy, double b, double a, double n, int count,
                   const std::vector<int>& fills, int outline) {
  // Largest first, since each smaller shape is painted over the one before. Five shapes shrink by
  // an eighth at a time, from full size to half: b = 46 ends at 23.
  for (int k = 0; k < count; ++k) {
    double s = 1.0 - k * (0.5 / 4.0);  // a = 4, 3.5, ... 2 in the demonstration's steps
    double bb = b * s, aa = a * s;
    auto inside = [&](double x, double y, double bq, double aq) {
      return std::pow(std::fabs(x / bq), n) + std::pow(std::fabs(y / aq), n) <= 1.0;
    };
    for (int y = static_cast<int>(cy - aa - 2); y <= static_cast<int>(cy + aa + 2); ++y)
      for (int x = static_cast<int>(cx - bb - 2); x <= static_cast<int>(cx + bb + 2); ++x) {
        double u = x + 0.5 - cx, v = y + 0.5 - cy;
        if (!inside(u, v, bb, aa)) continue;
        // A pixel is edge when it falls outside the same curve with both half-axes one pixel
        // shorter.
        bool edge = !inside(u, v, bb - 1.0, aa - 1.0);
        c.put(x, y, edge ? outline : fills[k % fills.size()]);
      }
  }
}

// Cuts the largest square off the left, top, right or bottom side as k runs through 0 to 3, and
// shrinks the caller's rectangle to what remains. In a golden rectangle that starts wider than
// high, each quarter arc begins where the last one ended: the cut at k = 0 ends at its square's
// top right corner, which is the top left corner of the next.
SquareCut cut_square(double& x, double& y, double& w, double& h, int k) {
  const double s = std::min(w, h);
  double sx = x, sy = y;
  Quarter q;
  switch (k % 4) {
    case 0:
      x += s, w -= s;
      q = {sx + s, sy + s, s, M_PI};
      break;
    case 1:
      y += s, h -= s;
      q = {sx, sy + s, s, 1.5 * M_PI};
      break;
    case 2:
      // The square's corner must be taken before w shrinks, or it would land one side too far
      // left.
      sx = x + w - s, w -= s;
      q = {sx, sy, s, 0};
      break;
    default:
      sy = y + h - s, h -= s;
      q = {sx + s, sy, s, 0.5 * M_PI};
      break;
  }
  return {sx, sy, s, q};
}

void golden(Canvas& c, double x, double y, double w, int cuts, const std::vector<int>& colors,
            int edge, int spiral, double spiral_w) {
  const double phi = (1 + std::sqrt(5.0)) / 2;
  double rx = x, ry = y, rw = w, rh = w / phi;
  std::vector<Quarter> arcs;
  for (int k = 0; k < cuts; ++k) {
    const SquareCut cut = cut_square(rx, ry, rw, rh, k);
    arcs.push_back(cut.arc);
    const double sx = cut.x, sy = cut.y, s = cut.side;
    int col = colors[k % colors.size()];
    // Neighbouring squares round the same shared edge, and the -1 makes the far side inclusive, so
    // they meet without gap or overlap.
    int x0 = static_cast<int>(std::lround(sx)), y0 = static_cast<int>(std::lround(sy));
    int x1 = static_cast<int>(std::lround(sx + s)) - 1,
        y1 = static_cast<int>(std::lround(sy + s)) - 1;
    bar(c, x0, y0, x1, y1, col);
    if (edge >= 0) frame(c, x0, y0, x1, y1, edge);
  }
  // The arcs wait until all squares are painted, as later squares would otherwise cover parts of
  // the spiral.
  if (spiral >= 0)
    for (auto& a : arcs) arc(c, a.cx, a.cy, a.r, a.a0, a.a0 + M_PI / 2, spiral_w, spiral);
}

void midpoint_polygons(Canvas& c, std::vector<std::array<double, 2>> poly, int steps,
                       const std::vector<int>& colors, double width) {
  // The starting polygon is drawn too, so 7 steps give 8 outlines.
  for (int s = 0; s <= steps; ++s) {
    auto closed = poly;
    closed.push_back(poly[0]);
    polyline(c, closed, width, colors[s % colors.size()]);
    // Midpoints go into a new list because the last side still needs the first vertex unmoved.
    std::vector<std::array<double, 2>> next;
    for (size_t i = 0; i < poly.size(); ++i) {
      auto& a = poly[i];
      auto& b = poly[(i + 1) % poly.size()];
      next.push_back({(a[0] + b[0]) / 2, (a[1] + b[1]) / 2});
    }
    poly = next;
  }
}

// Stroke digits in a box 0..1 wide and 0..1 tall (y down), the left edge on the axis.
static std::vector<std::vector<std::array<double, 2>>> digit_strokes(int d) {
  auto arcpts = [](double cx, double cy, double rx, double ry, double a0, double a1) {
    std::vector<std::array<double, 2>> p;
    for (int i = 0; i <= 16; ++i) {
      double a = a0 + (a1 - a0) * i / 16;
      p.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    return p;
  };
  switch (d) {
    case 1:
      return {{{0.0, 0.25}, {0.55, 0.0}, {0.55, 1.0}}, {{0.0, 1.0}, {0.9, 1.0}}};
    case 2: {
      // With y down, growing angles run clockwise; ending at 2.25 pi instead of 0.25 pi takes the
      // stroke over the top.
      auto top = arcpts(0.45, 0.28, 0.45, 0.28, M_PI * 1.05, M_PI * 2.25);
      top.push_back({0.0, 1.0});
      top.push_back({0.95, 1.0});
      return {top};
    }
    case 3: {
      auto a = arcpts(0.45, 0.25, 0.45, 0.25, M_PI * 1.1, M_PI * 2.5);
      auto b = arcpts(0.45, 0.73, 0.5, 0.27, M_PI * 1.5, M_PI * 2.9);
      return {a, b};
    }
    case 4:
      return {{{0.65, 1.0}, {0.65, 0.0}, {0.0, 0.68}, {0.95, 0.68}}};
    case 5: {
      std::vector<std::array<double, 2>> s = {{0.9, 0.0}, {0.1, 0.0}, {0.05, 0.42}};
      auto b = arcpts(0.42, 0.66, 0.5, 0.33, M_PI * 1.25, M_PI * 2.85);
      s.insert(s.end(), b.begin(), b.end());
      return {s};
    }
    case 6: {
      auto loop = arcpts(0.48, 0.7, 0.45, 0.3, 0, 2 * M_PI);
      std::vector<std::array<double, 2>> stem = {
          {0.85, 0.05}, {0.45, 0.12}, {0.12, 0.45}, {0.04, 0.72}};
      return {loop, stem};
    }
    // Other digits have no strokes, so mirror_digit draws nothing for them.
    default:
      return {};
  }
}

void mirror_digit(Canvas& c, int d, double ax, double top, double h, double pen, int color) {
  // Each half is h / 2 wide: at h = 26, the foot of a 1 reaches 0.9 * 13 = 11.7 pixels either side
  // of the axis.
  double wd = h * 0.5;
  for (auto& stroke : digit_strokes(d)) {
    std::vector<std::array<double, 2>> right, left;
    for (auto& p : stroke) {
      right.push_back({ax + p[0] * wd, top + p[1] * h});
      left.push_back({ax - p[0] * wd, top + p[1] * h});
    }
    polyline(c, right, pen, color);
    polyline(c, left, pen, color);
  }
}

void runner(Canvas& c, int x, int y, int phase, const RunnerColors& k) {
  Canvas fig(25, 45, 0);
  const double t = 2 * M_PI * phase / 7.0;
  const double thigh = 9.0, shin = 9.5, upper = 6.5, fore = 6.0;
  struct Leg {
    double kx, ky, ax, ay, fx, fy;
  };
  auto leg = [&](double tt, double hx, double hy) {
    // Thigh swing, and knee bend that is least in mid-stance and greatest as the heel kicks
    // up behind after toe-off.
    double a = 0.2 + 0.6 * std::sin(tt);
    // The floor of 0.1 keeps the knee slightly bent, so the shin never swings ahead of the thigh's
    // line. He runs to the left, and positive angles swing that way from straight down.
    double flex = std::max(0.1, 1.0 + 0.8 * std::cos(tt + 0.2) - 0.35 * std::sin(tt));
    double b = a - flex;
    Leg l{};
    l.kx = hx - thigh * std::sin(a), l.ky = hy + thigh * std::cos(a);
    l.ax = l.kx - shin * std::sin(b), l.ay = l.ky + shin * std::cos(b);
    double foot = b + M_PI / 2;  // the foot points forward, square to the shin
    l.fx = l.ax - 3.5 * std::sin(foot), l.fy = l.ay + 3.0 * std::cos(foot);
    return l;
  };
  // The body rides so that the lower foot touches the ground row.
  double hx = 12.5;
  // The legs are first posed with the hip at 0 to find their lowest point, then posed again with
  // the hip raised so that this point lands on row 43.
  Leg near0 = leg(t, hx, 0), far0 = leg(t + M_PI, hx, 0);
  double low = std::max({near0.ay, far0.ay, near0.fy, far0.fy});
  double hy = 43.0 - low;
  Leg nl = leg(t, hx, hy), fl = leg(t + M_PI, hx, hy);
  double sx = hx - 4.5, sy = hy - 12.0;  // shoulder: the body leans into the run
  auto arm = [&](double tt, int col) {
    // The minus sign swings the arm against the leg of the same side.
    double a = -0.75 * std::sin(tt) + 0.1;
    double ex = sx - upper * std::sin(a), ey = sy + upper * std::cos(a);
    double f = a + 1.5;
    double wx = ex - fore * std::sin(f), wy = ey + fore * std::cos(f);
    thick_line(fig, sx, sy, ex, ey, 2.4, col);
    thick_line(fig, ex, ey, wx, wy, 2.2, col);
  };
  auto draw_leg = [&](const Leg& l, int col) {
    thick_line(fig, hx, hy, l.kx, l.ky, 3.4, col);
    thick_line(fig, l.kx, l.ky, l.ax, l.ay, 2.6, col);
    thick_line(fig, l.ax, l.ay, l.fx, l.fy, 1.8, col);
  };
  // Far limbs go first so that the tunic and the near limbs cover them.
  arm(t + M_PI, k.skin_far);
  draw_leg(fl, k.skin_far);
  // Tunic: a short chiton from the shoulders to the upper thighs, belted.
  polygon(fig,
          {{sx - 2.2, sy - 1.2}, {sx + 2.8, sy - 1.0}, {hx + 3.6, hy + 4.5}, {hx - 3.8, hy + 4.5}},
          k.tunic);
  thick_line(fig, sx + 2.4, sy - 0.6, hx + 3.2, hy + 4.0, 1.2, k.tunic_shade);
  thick_line(fig, hx - 3.0, hy - 2.0, hx + 2.8, hy - 2.0, 1.1, k.band);
  draw_leg(nl, k.skin);
  arm(t, k.skin);
  // Head and neck.
  thick_line(fig, sx, sy - 1, sx - 1.0, sy - 3.5, 2.2, k.skin);
  double hcx = sx - 2.0, hcy = sy - 6.0;
  disc(fig, hcx, hcy, 3.4, k.skin);
  // Hair at the back and top of the head; a fillet band across it.
  for (int yy = 0; yy < 45; ++yy)
    for (int xx = 0; xx < 25; ++xx) {
      double dx = xx + 0.5 - hcx, dy = yy + 0.5 - hcy;
      // Hair reaches slightly past the head's radius of 3.4, and the face at the left stays bare.
      if (dx * dx + dy * dy <= 3.6 * 3.6 && (dy < -1.2 || dx > 1.0)) fig.put(xx, yy, k.hair);
    }
  fig.put(static_cast<int>(hcx - 3.4), static_cast<int>(hcy), k.skin);        // nose
  fig.put(static_cast<int>(hcx - 1.6), static_cast<int>(hcy - 0.4), k.hair);  // eye
  // One-pixel outline round the silhouette keeps him readable over any ground.
  Canvas out = fig;
  // Neighbours are read from `fig` while the outline goes into `out`; with a single canvas, new
  // outline pixels would count as figure and spread.
  for (int yy = 0; yy < 45; ++yy)
    for (int xx = 0; xx < 25; ++xx) {
      if (fig.get(xx, yy)) continue;
      bool near = false;
      for (int d = 0; d < 4 && !near; ++d) {
        static const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
        int ax = xx + dx[d], ay = yy + dy[d];
        near = fig.inside(ax, ay) && fig.get(ax, ay) != 0;
      }
      if (near) out.put(xx, yy, k.outline);
    }
  // Colour 0 means empty here, so the ground shows through and a figure colour of 0 would leave a
  // hole.
  blit(c, out, 0, 0, 25, 45, x, y, 0);
}

}  // namespace pics
