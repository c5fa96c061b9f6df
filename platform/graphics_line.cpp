// Lines, rectangles and circles of the graphics library.

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/dos.h"
#include "platform/graphics_state.h"

namespace pc::gfx {
namespace {

// One line with the current style, thickness and write mode; the caller holds the lock.
//
// The pixel k steps along the major axis from the first point sits at minor offset
// floor((2k * dminor + dmajor) / (2 * dmajor)): Bresenham's choice, computed so that the walk
// can start at the first on-screen step of a line that begins far outside.
void draw_line(const Planes& pl, const GraphState& s, int x1, int y1, int x2, int y2) {
  const int64_t dx = std::llabs(static_cast<int64_t>(x2) - x1);
  const int64_t dy = std::llabs(static_cast<int64_t>(y2) - y1);
  const int sx = x2 >= x1 ? 1 : -1;
  const int sy = y2 >= y1 ? 1 : -1;
  const bool horizontal = dx >= dy;
  const int64_t dmaj = horizontal ? dx : dy;
  const int64_t dmin = horizontal ? dy : dx;
  const int64_t maj0 = horizontal ? x1 : y1;
  const int smaj = horizontal ? sx : sy;
  const int smin = horizontal ? sy : sx;
  const int64_t limit = horizontal ? s.width - 1 : s.height - 1;
  const bool xor_mode = s.write_mode == dos::XOR_PUT;
  const bool solid = s.line_pattern == 0xFFFF;
  const uint8_t c = s.color;

  // Steps whose major coordinate lies on the screen: k in [kfirst, klast].
  int64_t kfirst = 0;
  int64_t klast = dmaj;
  if (smaj > 0) {
    kfirst = std::max<int64_t>(kfirst, -maj0);
    klast = std::min<int64_t>(klast, limit - maj0);
  } else {
    kfirst = std::max<int64_t>(kfirst, maj0 - limit);
    klast = std::min<int64_t>(klast, maj0);
  }
  if (kfirst > klast) return;

  // Solid horizontal lines in copy mode (box edges, frames, bands) take the byte path.
  if (dy == 0 && solid && !xor_mode) {
    const int a = static_cast<int>(sx > 0 ? x1 + kfirst : x1 - klast);
    const int b = static_cast<int>(sx > 0 ? x1 + klast : x1 - kfirst);
    const int half = s.thickness == 3 ? 1 : 0;
    for (int64_t y = static_cast<int64_t>(y1) - half; y <= static_cast<int64_t>(y1) + half; ++y) {
      if (y < 0 || y >= s.height) continue;
      fill_span_bytes(pl, pixel_offset(s, 0, static_cast<int>(y)), a >> 3, b >> 3,
                      static_cast<uint8_t>(0xFFu >> (a & 7)),
                      static_cast<uint8_t>(0xFF00u >> ((b & 7) + 1)), 0xFF, c);
    }
    return;
  }

  const int64_t two_maj = 2 * dmaj;
  const int64_t two_min = 2 * dmin;
  int64_t num = dmaj == 0 ? 0 : (dmaj + kfirst * two_min);
  int64_t off = dmaj == 0 ? 0 : num / two_maj;
  num = dmaj == 0 ? 0 : num % two_maj;
  int64_t maj = maj0 + smaj * kfirst;
  int64_t mnr = (horizontal ? y1 : x1) + smin * off;

  for (int64_t k = kfirst; k <= klast; ++k) {
    if (solid || (s.line_pattern & (0x8000u >> (k & 15)))) {
      const int x = static_cast<int>(horizontal ? maj : mnr);
      const int y = static_cast<int>(horizontal ? mnr : maj);
      if (s.thickness == 1) {
        if (on_screen(s, x, y)) plot(pl, s, x, y, c, xor_mode);
      } else {
        for (int d = -1; d <= 1; ++d) {
          const int px = horizontal ? x : x + d;
          const int py = horizontal ? y + d : y;
          if (on_screen(s, px, py)) plot(pl, s, px, py, c, xor_mode);
        }
      }
    }
    maj += smaj;
    num += two_min;
    if (num >= two_maj && dmaj != 0) {
      mnr += smin;
      num -= two_maj;
    }
  }
}

void line_call(int x1, int y1, int x2, int y2) {
  GraphState& s = state();
  {
    std::lock_guard<std::mutex> hold(pc::machine().video.lock());
    draw_line(planes(), s, x1, y1, x2, y2);
  }
  report_work(1);
}

void plot_clipped(const Planes& pl, const GraphState& s, int x, int y, uint8_t c) {
  if (on_screen(s, x, y)) plot(pl, s, x, y, c, false);
}

// The four mirror images of one point of the first quadrant.
void plot4(const Planes& pl, const GraphState& s, int cx, int cy, int64_t x, int64_t y, uint8_t c) {
  const int xi = static_cast<int>(x);
  const int yi = static_cast<int>(y);
  plot_clipped(pl, s, cx + xi, cy + yi, c);
  plot_clipped(pl, s, cx - xi, cy + yi, c);
  plot_clipped(pl, s, cx + xi, cy - yi, c);
  plot_clipped(pl, s, cx - xi, cy - yi, c);
}

// Midpoint ellipse with semi-axes rx, ry: every step moves one pixel across, down or both,
// so the outline is 8-connected and closes on the axes. Decision values are kept times 4 to
// stay in integers.
void draw_ellipse(const Planes& pl, const GraphState& s, int cx, int cy, int64_t rx, int64_t ry,
                  uint8_t c) {
  if (ry == 0) {
    for (int64_t x = -rx; x <= rx; ++x) plot_clipped(pl, s, cx + static_cast<int>(x), cy, c);
    return;
  }
  const int64_t rx2 = rx * rx;
  const int64_t ry2 = ry * ry;
  int64_t x = 0;
  int64_t y = ry;
  int64_t p = 4 * ry2 - 4 * rx2 * ry + rx2;
  while (ry2 * x < rx2 * y) {
    plot4(pl, s, cx, cy, x, y, c);
    if (p < 0) {
      ++x;
      p += 4 * (2 * ry2 * x + ry2);
    } else {
      ++x;
      --y;
      p += 4 * (2 * ry2 * x - 2 * rx2 * y + ry2);
    }
  }
  p = ry2 * (2 * x + 1) * (2 * x + 1) + 4 * rx2 * (y - 1) * (y - 1) - 4 * rx2 * ry2;
  while (y >= 0) {
    plot4(pl, s, cx, cy, x, y, c);
    if (p > 0) {
      --y;
      p += 4 * (rx2 - 2 * rx2 * y);
    } else {
      --y;
      ++x;
      p += 4 * (2 * ry2 * x - 2 * rx2 * y + rx2);
    }
  }
}

}  // namespace
}  // namespace pc::gfx

namespace dos {

using pc::gfx::GraphState;
using pc::gfx::state;

void line(int x1, int y1, int x2, int y2) {
  pc::gfx::begin_call();
  if (!state().open) return;
  pc::gfx::line_call(x1, y1, x2, y2);
}

void lineto(int x, int y) {
  pc::gfx::begin_call();
  GraphState& s = state();
  if (!s.open) return;
  pc::gfx::line_call(s.cur_x, s.cur_y, x, y);
  s.cur_x = x;
  s.cur_y = y;
}

void rectangle(int left, int top, int right, int bottom) {
  pc::gfx::begin_call();
  GraphState& s = state();
  if (!s.open) return;
  {
    std::lock_guard<std::mutex> hold(pc::machine().video.lock());
    const pc::gfx::Planes pl = pc::gfx::planes();
    pc::gfx::draw_line(pl, s, left, top, right, top);
    pc::gfx::draw_line(pl, s, right, top, right, bottom);
    pc::gfx::draw_line(pl, s, right, bottom, left, bottom);
    pc::gfx::draw_line(pl, s, left, bottom, left, top);
  }
  pc::gfx::report_work(4);
}

void circle(int x, int y, int radius) {
  pc::gfx::begin_call();
  GraphState& s = state();
  if (!s.open || radius < 0) return;
  const int64_t rx = radius;
  const int64_t ry = static_cast<int64_t>(radius * s.aspect + 0.5);
  {
    std::lock_guard<std::mutex> hold(pc::machine().video.lock());
    pc::gfx::draw_ellipse(pc::gfx::planes(), s, x, y, rx, ry, s.color);
  }
  pc::gfx::report_work(1);
}

}  // namespace dos
