// The emblem of the title screen: a sunburst whose rays in colour 1 blink blue and red while
// the attractor grows over it. Its ground carries the title screen's green dots on the same
// grid, so the picture's edges do not show.
#include <cmath>

#include "dos/dos.h"
#include "graphics/graphics.h"
#include "tools/pictures/card.h"
#include "tools/pictures/pictures.h"

namespace pics {

namespace {

constexpr int kLumiaX = 215, kLumiaY = 175;  // where the title screen shows it
const Pattern kFill3 = {0x00, 0x20, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00};

}  // namespace

Canvas draw_lumia() {
  // The ground is the title screen's own: the library's fill of the whole screen, read back
  // where the picture lies.
  card_open();
  graphics::setbkcolor(0);
  graphics::setfillpattern(reinterpret_cast<const char*>(kFill3.data()), 2);
  graphics::bar(0, 0, 640, 480);
  Canvas c = card_capture(kLumiaX, kLumiaY, 256, 184);
  card_close();
  // The attractor winds round screen point (343, 266): the sun sits in its eye.
  const double cx = 343 - kLumiaX, cy = 266 - kLumiaY;
  // Rays: long ones in the blinking colour, short ones between them in light cyan.
  const int rays = 32;
  for (int k = 0; k < rays; ++k) {
    double a = 2 * M_PI * k / rays;
    bool long_ray = k % 2 == 0;
    double r1 = long_ray ? 86 : 62, r0 = 40, half = long_ray ? 0.075 : 0.05;
    double sx = long_ray ? 1.45 : 1.35;  // the screen is wide: rays reach further sideways
    polygon(c,
            {{cx + r0 * std::cos(a - half * 2.2) * sx, cy + r0 * std::sin(a - half * 2.2)},
             {cx + r1 * std::cos(a) * sx, cy + r1 * std::sin(a)},
             {cx + r0 * std::cos(a + half * 2.2) * sx, cy + r0 * std::sin(a + half * 2.2)}},
            long_ray ? 1 : 3);
  }
  // Halo of beads and the bright core, a little wider than high like the whole figure.
  const double sq = 1.2;
  for (int k = 0; k < 30; ++k) {
    double a = 2 * M_PI * (k + 0.5) / 30;
    disc(c, cx + 44 * std::cos(a) * sq, cy + 44 * std::sin(a), 1.8, k % 2 ? 14 : 12);
  }
  ellipse_fill(c, cx, cy, 37 * sq, 37, 0);
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      double u = (x + 0.5 - cx) / sq, v = y + 0.5 - cy;
      double d = std::sqrt(u * u + v * v);
      if (d >= 34) continue;
      int v0;
      if (d < 12)
        v0 = dither(14, 15, std::clamp(static_cast<int>((12 - d) * 2.2), 0, 16), x, y);
      else if (d < 26)
        v0 = dither(12, 14, std::clamp(static_cast<int>((26 - d) * 1.3), 0, 16), x, y);
      else
        v0 = dither(4, 12, std::clamp(static_cast<int>((34 - d) * 2.0), 0, 16), x, y);
      c.put(x, y, v0);
    }
  for (int y = 0; y < c.h; ++y)
    for (int x = 0; x < c.w; ++x) {
      double u = (x + 0.5 - cx) / sq, v = y + 0.5 - cy;
      double d = std::sqrt(u * u + v * v);
      if (d >= 34 && d < 35.2) c.put(x, y, 14);
      if (d >= 39.5 && d < 40.6) c.put(x, y, 9);
    }
  return c;
}

}  // namespace pics
