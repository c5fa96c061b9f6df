// Superellipses |x/b|^2.5 + |y/a|^2.5 = 1: five concentric curves, each filling its inside
// with the next colour of the palette ramp, on a dotted background.
#include "dos/program_data.h"
#include "program.h"

namespace tess {

static float xx[500];  // outline of the current curve, world units
static float yy[500];
static int16_t icount;
static int16_t colorsel;
static char fill_3[8] = {0x00, 0x20, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00};
DOS_DATA(xx, yy, icount, colorsel, fill_3);

static float xmin, xmax, ymin, ymax;
DOS_DATA(xmin, xmax, ymin, ymax);

static void plotp(int16_t jj) {
  float xpoint = 0;
  float ypoint = 0;
  int16_t xplot = 0;
  int16_t yplot = 0;
  int16_t a = 0;
  int16_t b = 0;
  uint16_t i = 0;

  if (icount == 0) {
    int16_t drv = graphics::EGA;
    int16_t mode = graphics::EGAHI;
    initgraph(&drv, &mode, "");
    green();
    setfillpattern(fill_3, 2);
    bar(0, 0, 640, 350);
    // As wide as it is high in pixels: 12 x 640 / 350 world units across.
    xmax = 11.442857f;
    xmin = -10.5f;
    ymax = 6.0f;
    ymin = -6.0f;
  }
  for (i = 0; i < (uint16_t)jj; i++) {
    xpoint = (float)(((long double)xx[i] - xmin) * (640.0L / ((long double)xmax - xmin)));
    ypoint = (float)(((long double)yy[i] - ymin) * (350.0L / ((long double)ymax - ymin)));
    xplot = (int16_t)xpoint;
    yplot = (int16_t)(350 - (int16_t)ypoint - (int16_t)ymin);
    if (i == 0) {
      moveto(xplot, yplot);
      a = xplot;
      b = yplot;
    } else {
      lineto(xplot, yplot);
    }
  }
  lineto(a, b);
  setfillstyle(1, colorsel);
  floodfill(320, 175, 15);
}

static void insert(double four, double six) {
  double four25 = 0;
  double six25 = 0;
  double calcc = 0;
  double calcd = 0;
  int16_t i = 0;
  int16_t j = 0;
  int16_t k = 0;
  int16_t l = 0;
  int16_t m = 0;
  int16_t nmax = 0;

  xx[0] = 0.0f;
  four25 = pow(four, 2.5);
  six25 = pow(six, 2.5);
  // Upper right arc from (0, a) until x passes b.
  for (i = 0; i < 100; i++) {
    xx[i] = (float)((long double)i * (long double)0.08);
    calcd = pow(xx[i], 2.5);
    calcc = (double)((1.0L - (long double)calcd / six25) * four25);
    if (calcc < 0) {
      i = (int16_t)(i - 1);
      break;
    }
    yy[i] = (float)pow(calcc, 0.4);
  }
  // Lower right arc, walked back; the right end itself is not mirrored.
  for (j = 1; j <= i; j++) {
    xx[i + j] = xx[i - j];
    yy[i + j] = -yy[i - j];
  }
  // Left half, walked back from the bottom, stopping two points short of the top.
  k = (int16_t)(2 * i);
  for (l = 1; l <= k - 2; l++) {
    m = (int16_t)(k - l);
    xx[k + l] = -xx[m];
    yy[k + l] = yy[m];
  }
  nmax = (int16_t)(4 * i - 1);
  plotp(nmax);

  if (icount == 0) {
    outtextxy(10, 10, "Produce Superellipse a=4 b=6");
    return;
  }
  bar(0, 0, 640, 20);
  if (icount == 1) outtextxy(10, 10, "Produce Concentric Superellipse a=3.5 b=5.25");
  if (icount == 2) outtextxy(10, 10, "Produce Concentric Superellipse a=3  b=4.5");
  if (icount == 3) outtextxy(10, 10, "Produce Concentric Superellipse a=2.5 b=3.75");
  if (icount == 4) outtextxy(10, 10, "Produce Concentric Superellipse a=2  b=3");
}

void piet() {
  colorsel = 5;
  icount = 0;
  insert(4.0, 6.0);
  icount++;
  colorsel++;
  insert(3.5, 5.25);
  icount++;
  colorsel++;
  insert(3.0, 4.5);
  icount++;
  colorsel++;
  insert(2.5, 3.75);
  icount++;
  colorsel++;
  insert(2.0, 3.0);
  getch();
  closegraph();
}

}  // namespace tess
