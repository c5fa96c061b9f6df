// The emblem of the title screen: a sunburst whose rays in colour 1 blink blue and red while
// the attractor grows over it. Its ground carries the title screen's green dots on the same
// grid, so the picture's edges do not show.
#include <cmath>

#include "tools/pictures/pictures.h"

namespace pics {

namespace {

constexpr int kLumiaX = 215, kLumiaY = 175;  // where the title screen shows it
const Pattern kFill3 = {0x00, 0x20, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00};

}  // namespace

Canvas draw_lumia() {
  Canvas c(424, 250, 0);
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x)
      if (pattern_bit(kFill3, x + kLumiaX, y + kLumiaY)) c.put(x, y, 2);
  const double cx = 212, cy = 125;
  // Rays: long ones in the blinking colour, short ones between them in light cyan.
  const int rays = 32;
  for (int k = 0; k < rays; ++k) {
    double a = 2 * M_PI * k / rays;
    bool long_ray = k % 2 == 0;
    double r1 = long_ray ? 122 : 84, r0 = 44, half = long_ray ? 0.075 : 0.05;
    double sx = long_ray ? 1.6 : 1.45;  // the screen is wide: rays reach further sideways
    polygon(c,
            {{cx + r0 * std::cos(a - half * 2.2) * sx, cy + r0 * std::sin(a - half * 2.2)},
             {cx + r1 * std::cos(a) * sx, cy + r1 * std::sin(a)},
             {cx + r0 * std::cos(a + half * 2.2) * sx, cy + r0 * std::sin(a + half * 2.2)}},
            long_ray ? 1 : 3);
  }
  // Halo rings and the bright core.
  ring(c, cx, cy, 52, 1.2, 9);
  for (int k = 0; k < 36; ++k) {
    double a = 2 * M_PI * k / 36;
    disc(c, cx + 58 * std::cos(a) * 1.25, cy + 58 * std::sin(a), 2.0, k % 2 ? 14 : 12);
  }
  ellipse_fill(c, cx, cy, 47 * 1.2, 47, 0);
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      double u = (x + 0.5 - cx) / 1.2, v = y + 0.5 - cy;
      double d = std::sqrt(u * u + v * v);
      if (d < 44) {
        int level = std::clamp(static_cast<int>((44 - d) / 44 * 24), 0, 16);
        int base = d > 34
                       ? dither(4, 12, std::clamp(static_cast<int>((44 - d) * 1.6), 0, 16), x, y)
                       : dither(12, 14, std::clamp(static_cast<int>((34 - d) * 1.2), 0, 16), x, y);
        c.put(x, y, d < 16 ? dither(14, 15, std::clamp(level - 8, 0, 16), x, y) : base);
      }
    }
  ring(c, cx, cy, 44.5, 1.0, 14);
  return c;
}

}  // namespace pics
