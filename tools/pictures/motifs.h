// Small drawings of the book's mathematics, shared by the menu tiles and the boards so that
// both show each demonstration the same way.
#pragma once

#include <vector>

#include "tools/pictures/canvas.h"

namespace pics {

// Cantor set: `rows` rows from the whole bar down, each `bar_h` high, `step` apart.
void cantor_rows(Canvas& c, int x, int y, int w, int rows, int bar_h, int step,
                 const std::vector<int>& colors);

// Hilbert curve of `order` filling the square of side `size` at (x, y).
std::vector<std::array<double, 2>> hilbert_points(int order, double x, double y, double size);

// Nested superellipses |x/b|^n + |y/a|^n = 1, outermost first, each filled with its colour
// and outlined in `outline`.
void superellipses(Canvas& c, double cx, double cy, double b, double a, double n, int count,
                   const std::vector<int>& fills, int outline);

// A quarter circle of the golden spiral, centre (cx, cy), radius r, from angle a0 to
// a0 + pi/2.
struct Quarter {
  double cx = 0, cy = 0, r = 0, a0 = 0;
};
// A square cut from a rectangle of the spiral, and the spiral's quarter circle through it.
struct SquareCut {
  double x = 0, y = 0, side = 0;
  Quarter arc;
};
// Cut k from the rectangle (x, y, w, h), which keeps what remains: squares come off its left,
// top, right and bottom in turn, so the spiral turns clockwise inwards.
SquareCut cut_square(double& x, double& y, double& w, double& h, int k);

// The golden rectangle of width w (height w / phi) at (x, y), cut into `cuts` squares in the
// given colours, with the quarter-circle spiral through the squares' corners.
void golden(Canvas& c, double x, double y, double w, int cuts, const std::vector<int>& colors,
            int edge, int spiral, double spiral_w);

// Midpoint polygons: start polygon, then `steps` midpoint iterations, each in its colour.
void midpoint_polygons(Canvas& c, std::vector<std::array<double, 2>> poly, int steps,
                       const std::vector<int>& colors, double width);

// Digit d (1..9) joined to its mirror image about a vertical axis at ax; the digit stands
// right of the axis, h pixels tall, drawn with a pen of width pen.
void mirror_digit(Canvas& c, int d, double ax, double top, double h, double pen, int color);

// Colours a figure of the runner uses (own palette or standard).
struct RunnerColors {
  int skin = 0, skin_far = 0, tunic = 0, tunic_shade = 0, band = 0, hair = 0, outline = 0;
};
// The runner in the standard palette, as on a red-figure vase: orange-brown limbs, shadowed
// far limbs, a white tunic.
constexpr RunnerColors kRedFigure = {6, 8, 15, 7, 9, 8, 0};
// The runner in profile facing left, phase 0..6 of a running cycle, in a 25 x 45 box whose
// upper-left corner is (x, y); the standing foot rests on row y + 44.
void runner(Canvas& c, int x, int y, int phase, const RunnerColors& k);

}  // namespace pics
