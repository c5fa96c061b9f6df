// Lines, rectangles and circles of the graphics library.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "graphics/graphics.h"
#include "graphics_state.h"
#include "line_step.h"

namespace pc::gfx {
namespace {

// The four plane bytes at `off` take colour `set` (0 or 0xFF a plane) under `m`. The
// planes lie 64 KiB apart, so all four are read before any is written.
inline void write_byte(const Planes& pl, uint32_t off, uint8_t m, const uint8_t set[4]) {
  const uint8_t v0 = pl.p[0][off], v1 = pl.p[1][off], v2 = pl.p[2][off], v3 = pl.p[3][off];
  pl.p[0][off] = static_cast<uint8_t>((v0 & ~m) | (set[0] & m));
  pl.p[1][off] = static_cast<uint8_t>((v1 & ~m) | (set[1] & m));
  pl.p[2][off] = static_cast<uint8_t>((v2 & ~m) | (set[2] & m));
  pl.p[3][off] = static_cast<uint8_t>((v3 & ~m) | (set[3] & m));
}

// A thin solid copy-mode line with both ends on the screen, most of all the many short steps
// of a curve: the same pixels as the general walk, stepping plane offset and bit mask, with
// the pixels of one plane byte gathered and written once.
void thin_line(const Planes& pl, const GraphState& s, int x1, int y1, int x2, int y2, uint8_t c) {
  const int dx = x2 >= x1 ? x2 - x1 : x1 - x2;
  const int dy = y2 >= y1 ? y2 - y1 : y1 - y2;
  const bool right = x2 >= x1;
  const int ystep = y2 >= y1 ? s.bytes_per_line : -s.bytes_per_line;
  const bool horizontal = dx >= dy;
  const int n = horizontal ? dx : dy;
  const int two_maj = 2 * n;
  const int two_min = 2 * (horizontal ? dy : dx);
  uint8_t set[4];
  for (int k = 0; k < 4; ++k) set[k] = static_cast<uint8_t>(-((c >> k) & 1));
  uint32_t off = pixel_offset(s, x1, y1);
  unsigned m = 0x80u >> (x1 & 7);
  unsigned acc = 0;
  int num = n;
  for (int k = 0; k < n; ++k) {
    acc |= m;
    num += two_min;
    const bool across = num >= two_maj;
    if (across) num -= two_maj;
    if (!horizontal || across) {
      write_byte(pl, off, static_cast<uint8_t>(acc), set);
      acc = 0;
      off += static_cast<uint32_t>(ystep);
    }
    if (horizontal || across) {
      m = right ? m >> 1 : m << 1;
      if ((m & 0xFF) == 0) {
        if (acc) write_byte(pl, off, static_cast<uint8_t>(acc), set);
        acc = 0;
        m = right ? 0x80u : 0x01u;
        off = right ? off + 1 : off - 1;
      }
    }
  }
  write_byte(pl, off, static_cast<uint8_t>(acc | m), set);
}

// One line with the current style, thickness and write mode; the caller holds the lock.
//
// The pixel k steps along the major axis from the first point sits at minor offset
// floor((2k * dminor + dmajor) / (2 * dmajor)): Bresenham's choice, computed so that the walk
// can start at the first on-screen step of a line that begins far outside.
void draw_line(const Planes& pl, const GraphState& s, int x1, int y1, int x2, int y2) {
  if (s.line_pattern == 0xFFFF && s.write_mode != graphics::XOR_PUT && s.thickness == 1 &&
      on_screen(s, x1, y1) && on_screen(s, x2, y2) && (y1 != y2 || std::abs(x2 - x1) < 16)) {
    thin_line(pl, s, x1, y1, x2, y2, s.color);
    return;
  }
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
  const bool xor_mode = s.write_mode == graphics::XOR_PUT;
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
  int64_t num = dmaj;
  int64_t off = 0;
  if (kfirst > 0) {  // rarely: the line starts off the screen
    const __int128 start = static_cast<__int128>(dmaj) + static_cast<__int128>(kfirst) * two_min;
    off = static_cast<int64_t>(start / two_maj);
    num = static_cast<int64_t>(start % two_maj);
  }
  int64_t maj = maj0 + smaj * kfirst;
  int64_t mnr = (horizontal ? y1 : x1) + smin * off;

  for (int64_t k = kfirst; k <= klast; ++k) {
    if (solid || (s.line_pattern & (0x8000u >> (k & 15)))) {
      const int64_t x = horizontal ? maj : mnr;
      const int64_t y = horizontal ? mnr : maj;
      const int half = s.thickness == 1 ? 0 : 1;
      for (int d = -half; d <= half; ++d) {
        const int64_t px = horizontal ? x : x + d;
        const int64_t py = horizontal ? y + d : y;
        if (px >= 0 && py >= 0 && px < s.width && py < s.height)
          plot(pl, s, static_cast<int>(px), static_cast<int>(py), c, xor_mode);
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

// A line call that is not a quick step: the machine's service, the line drawn with the card
// held, and its report. `from_current` draws from the current position and moves it to the
// end, as lineto does.
[[gnu::noinline]] void full_line(bool from_current, int x1, int y1, int x2, int y2) {
  pc::Machine& m = begin_call();
  GraphState& s = state();
  if (!s.open) return;
  if (from_current) {
    x1 = s.cur_x;
    y1 = s.cur_y;
  }
  {
    CardHold hold(m.video);
    if (!curve_step(m.video, s, x1, y1, x2, y2)) draw_line(planes(m), s, x1, y1, x2, y2);
  }
  if (from_current) {
    s.cur_x = x2;
    s.cur_y = y2;
  }
  report_drawing(m, true);
}

void plot_clipped(const Planes& pl, const GraphState& s, int64_t x, int64_t y, uint8_t c) {
  if (x >= 0 && y >= 0 && x < s.width && y < s.height)
    plot(pl, s, static_cast<int>(x), static_cast<int>(y), c, false);
}

// The four mirror images of one point of the first quadrant.
void plot4(const Planes& pl, const GraphState& s, int cx, int cy, int64_t x, int64_t y, uint8_t c) {
  plot_clipped(pl, s, cx + x, cy + y, c);
  plot_clipped(pl, s, cx - x, cy + y, c);
  plot_clipped(pl, s, cx + x, cy - y, c);
  plot_clipped(pl, s, cx - x, cy - y, c);
}

// Midpoint ellipse with semi-axes rx, ry: every step moves one pixel across, down or both,
// so the outline is 8-connected and closes on the axes. Decision values are kept times 4 to
// stay in integers.
void draw_ellipse(const Planes& pl, const GraphState& s, int cx, int cy, int64_t rx, int64_t ry,
                  uint8_t c) {
  if (ry == 0) {
    for (int64_t x = -rx; x <= rx; ++x) plot_clipped(pl, s, static_cast<int64_t>(cx) + x, cy, c);
    return;
  }
  using wide = __int128;  // the decision terms outgrow 64 bits for radii near 32767
  const wide rx2 = static_cast<wide>(rx) * rx;
  const wide ry2 = static_cast<wide>(ry) * ry;
  int64_t x = 0;
  int64_t y = ry;
  wide p = 4 * ry2 - 4 * rx2 * ry + rx2;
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

namespace graphics {

using pc::gfx::GraphState;
using pc::gfx::state;

// The calls' fast path draws a curve step on a card that no other thread watches when the
// machine has nothing due; anything else takes full_line.
void line(int x1, int y1, int x2, int y2) {
  pc::Machine& m = pc::machine();
  if (m.nothing_due() && !m.video.watched()) [[likely]] {
    const GraphState& s = state();
    if (!s.open) return;
    if (pc::gfx::curve_step(m.video, s, x1, y1, x2, y2)) return m.drew();
  }
  pc::gfx::full_line(false, x1, y1, x2, y2);
}

void lineto(int x, int y) {
  pc::Machine& m = pc::machine();
  if (m.nothing_due() && !m.video.watched()) [[likely]] {
    GraphState& s = state();
    if (!s.open) return;
    if (pc::gfx::curve_step(m.video, s, s.cur_x, s.cur_y, x, y)) {
      s.cur_x = x;
      s.cur_y = y;
      return m.drew();
    }
  }
  pc::gfx::full_line(true, 0, 0, x, y);
}

void rectangle(int left, int top, int right, int bottom) {
  pc::Machine& m = pc::gfx::begin_call();
  GraphState& s = state();
  if (!s.open) return;
  pc::gfx::draw_and_report(m, [&](const pc::gfx::Planes& pl) {
    pc::gfx::draw_line(pl, s, left, top, right, top);
    pc::gfx::draw_line(pl, s, right, top, right, bottom);
    pc::gfx::draw_line(pl, s, right, bottom, left, bottom);
    pc::gfx::draw_line(pl, s, left, bottom, left, top);
    return true;
  });
}

void circle(int x, int y, int radius) {
  pc::Machine& m = pc::gfx::begin_call();
  GraphState& s = state();
  if (!s.open || radius < 0) return;
  const int64_t rx = std::min(radius, 32767);  // the largest radius a DOS int can hold
  const int64_t ry = static_cast<int64_t>(static_cast<double>(rx) * s.aspect + 0.5);
  pc::gfx::draw_and_report(m, [&](const pc::gfx::Planes& pl) {
    pc::gfx::draw_ellipse(pl, s, x, y, rx, ry, s.color);
    return true;
  });
}

}  // namespace graphics
