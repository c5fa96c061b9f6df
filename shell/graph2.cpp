// The title screen: the name, the subtitle and the picture "lumia.pcx" on a dotted black
// 640 x 480 screen, while a Gumowski-Mira attractor grows over it as white dots and palette
// entry 1 blinks between red and blue; it closes by itself.
#include "gxkit/gxkit.h"
#include "program.h"

namespace tess {

static const char fill_3[8] = {0x00, 0x20, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00};

// Pacing. Entry 1 changes colour at every fifth dot; shown as it stands at any readable pace
// that would be a flicker, and a blink faster than three times a second is a hazard for
// photosensitive viewers. So the screen is only left to be seen while entry 1 shows the
// colour of the current stretch of 50 dots: after each group of five dots drawn in that
// colour the drawing pauses 35 ms, and the groups in the other colour pass without a pause,
// too fast for any frame to hold them. Each colour is then seen for at least five pauses,
// 175 ms (under three blinks a second), the attractor grows five dots at a time, and the
// 1899 dots take about 6.7 seconds.
static const int16_t kDotsPerColour = 50;
static const int32_t kGroupPauseMs = 35;

// Pauses after dot `n` when it ends a group of five in the colour its stretch shows.
static void pace(int16_t n) {
  const int16_t k = n % 10;
  if (k != 4 && k != 9) return;
  const bool red_now = k == 4 && n >= 110;  // entry 1 turns red at n = 110 first
  const bool red_stretch = ((n - 101) / kDotsPerColour) % 2 == 1;
  if (red_now == red_stretch) gx::GXDELAY(kGroupPauseMs);
}

using ext = long double;  // each expression is evaluated in it, then stored as a float

static void plot() {
  float a, b, c, xmin, xmax, ymin, ymax, tenpcx, tenpcy;
  float x, y, w, z, u, xpoint, ypoint;
  int16_t xplot, yplot, n, p, k;

  a = (float)0.7;
  b = (float)0.9998;
  p = 2000;
  xmin = ymin = -20;
  xmax = ymax = 20;
  c = (float)(2 - (ext)a * 2);
  tenpcx = (float)(((ext)xmax - xmin) / 10);
  tenpcy = (float)(((ext)ymax - ymin) / 10);
  xmin = (float)((ext)xmin - tenpcx);
  xmax = (float)((ext)xmax + tenpcx);
  ymin = (float)((ext)ymin - tenpcy);
  ymax = (float)((ext)ymax + tenpcy);

  x = 0;
  y = (float)12.1;
  w = (float)((ext)a * x + (ext)c * x * x / ((ext)x * x + 1));
  for (n = 0; n < p; n++) {
    if (n > 100) {
      k = n % 10;
      if (k == 0) setpalette(1, 4);
      if (k == 5) setpalette(1, 1);
      xpoint = (float)(((ext)x - xmin) * (640 / ((ext)xmax - xmin)));
      ypoint = (float)(((ext)y - ymin) * (480 / ((ext)ymax - ymin)));
      xplot = (int16_t)xpoint;
      yplot = (int16_t)(480 - (int16_t)ypoint - (int16_t)ymin);
      circle(xplot, yplot, 0);
      pace(n);
    }
    z = x;
    x = (float)((ext)b * y + w);
    u = (float)((ext)x * x);
    w = (float)((ext)a * x + (ext)c * u / ((ext)u + 1));
    y = (float)((ext)w - z);
  }
  setpalette(1, 1);
  closegraph();
}

void graph2() {
  int16_t drv = graphics::VGA;
  int16_t mode = graphics::VGAHI;
  initgraph(&drv, &mode, "");
  setbkcolor(0);
  setfillpattern(fill_3, 2);
  bar(0, 0, 640, 480);
  settextstyle(0, 0, 3);
  outtextxy(215, 63, "Tessellon");
  outtextxy(5, 429, "Cyclorama");
  settextstyle(0, 0, 1);
  outtextxy(65, 470, " Ver 1.1  (c) Tessellon authors");
  popmath("lumia.pcx", 0, 215, 175, 0);
  plot();
}

}  // namespace tess
