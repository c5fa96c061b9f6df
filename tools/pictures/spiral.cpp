// The golden rectangle as the demonstration leaves it on the screen (its bars, same places
// and colours), with the golden spiral through the squares' corners and the cutting carried
// on inside the last small rectangle.
#include <cmath>

#include "dos/dos.h"
#include "graphics/graphics.h"
#include "tools/pictures/card.h"
#include "tools/pictures/motifs.h"
#include "tools/pictures/pictures.h"

namespace pics {

namespace {

constexpr int kY = 30;  // the picture's row on the screen

// The demonstration's bars in screen coordinates, in drawing order.
struct Bar {
  int x0, y0, x1, y1, color;
};
constexpr Bar kBars[] = {{68, 110, 340, 382, 4},  {68, 110, 508, 382, 5},  {340, 110, 508, 382, 6},
                         {340, 278, 508, 382, 7}, {340, 278, 404, 382, 8}, {340, 278, 404, 318, 9}};

}  // namespace

Canvas draw_boxes2() {
  // The bars are the library's, drawn with the demonstration's own calls.
  card_open();
  for (const Bar& b : kBars) {
    graphics::setfillstyle(graphics::SOLID_FILL, b.color);
    graphics::bar(b.x0, b.y0, b.x1, b.y1);
  }
  Canvas c = card_capture(0, kY, 640, 440);
  card_close();
  // Go on cutting squares inside the last rectangle (340..404 x 278..318): left, top, right,
  // bottom in turn, as the big cuts went; only seams mark them, so the rectangle keeps the
  // colour the demonstration gave it.
  double rx = 340, ry = 278, rw = 404 - 340, rh = 318 - 278;
  std::vector<Quarter> arcs = {{340, 382, 272, M_PI},        // square 68..340: lower right centre
                               {340, 278, 168, 1.5 * M_PI},  // square above: lower left
                               {404, 278, 104, 0},           // square at the right: upper left
                               {404, 318, 64, 0.5 * M_PI}};  // square below: upper right
  for (int k = 0; k < 7; ++k) {
    const SquareCut cut = cut_square(rx, ry, rw, rh, k);
    arcs.push_back(cut.arc);
    frame(c, static_cast<int>(std::lround(cut.x)), static_cast<int>(std::lround(cut.y)) - kY,
          static_cast<int>(std::lround(cut.x + cut.side)),
          static_cast<int>(std::lround(cut.y + cut.side)) - kY, 0);
  }
  // Thin black seams show where each square was cut.
  for (const Bar& b : kBars) frame(c, b.x0, b.y0 - kY, b.x1, b.y1 - kY, 0);
  // The spiral, quarter circle by quarter circle, and the corners it joins.
  for (const auto& q : arcs) arc(c, q.cx, q.cy - kY, q.r, q.a0, q.a0 + M_PI / 2, 3.0, 15);
  for (const auto& q : arcs) {
    double ex = q.cx + q.r * std::cos(q.a0), ey = q.cy + q.r * std::sin(q.a0) - kY;
    if (q.r > 8) disc(c, ex, ey, 3.5, 14);
  }
  text(c, 68, 368, "Each square's side is 1/phi of the one before: 1, 0.618, 0.382, ...", 7);
  text(c, 68, 384, "and the quarter circles through their corners make the spiral.", 7);
  return c;
}

}  // namespace pics
