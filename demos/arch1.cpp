// The golden rectangle: a square extended to a golden rectangle, then cut again and again
// into a square and a smaller golden rectangle, ending with the picture of the spiral.
#include "program.h"

namespace tess {

static void aplot() {
  int16_t colsel = 3;
  // One world unit is the same number of pixels across and down: 4.7 x 350 / 640 high.
  float xmin = -0.5f;
  float xmax = 4.2f;
  float ymin = -0.5f;
  float ymax = 2.0703125f;
  // Row 0 x, row 1 y; column k of left is the upper-left corner of rectangle k, of right
  // its lower-right corner.
  float left[2][6] = {{0.0f, 0.0f, 2.0f, 2.0f, 2.0f, 2.0f},
                      {2.0f, 2.0f, 2.0f, 0.763932f, 0.763932f, 0.76392f}};
  float right[2][6] = {{2.0f, 3.236f, 3.236f, 3.236f, 2.47213f, 2.47213f},
                       {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.47213f}};
  float x[2] = {};
  float y[2] = {};
  float xpoint[2] = {};
  float ypoint[2] = {};
  int16_t xplot[2] = {};
  int16_t yplot[2] = {};
  int16_t k = 0;
  int16_t c = 0;

  outtextxy(100, 470, "Press Enter to Continue");
  for (k = 0; k < 6; k++) {
    if (k == 0) {
      outtextxy(0, 10, "Start with a Square");
    } else if (k == 1) {
      bar(0, 0, 640, 20);
      outtextxy(0, 10, "Extend the square to create a golden rectangle");
    } else if (k == 2) {
      bar(0, 0, 640, 20);
      outtextxy(0, 10, "Divide the smaller rectangle into a square and another golden rectangle");
    }
    x[0] = left[0][k];
    y[0] = left[1][k];
    x[1] = right[0][k];
    y[1] = right[1][k];
    for (c = 0; c < 2; c++) {
      xpoint[c] = (float)(((long double)x[c] - xmin) * (640.0L / ((long double)xmax - xmin)));
      ypoint[c] = (float)(((long double)y[c] - ymin) * (350.0L / ((long double)ymax - ymin)));
      xplot[c] = (int16_t)xpoint[c];
      yplot[c] = (int16_t)(350 - (int16_t)ypoint[c] + 100);
    }
    colsel = (int16_t)(colsel + 1);
    setfillstyle(1, colsel);
    bar(xplot[0], yplot[0], xplot[1], yplot[1]);
    getch();
  }
  bar(0, 0, 640, 20);
  outtextxy(0, 10, "Connect the corresponding points on each rectangle to form a spiral");
  popmath("boxes2.pcx", 0, 0, 30, 0);
  getch();
  closegraph();
}

static void graph() {
  int16_t drv = graphics::VGA;
  int16_t mode = graphics::VGAHI;
  initgraph(&drv, &mode, "");
  aplot();
}

void arch1() {
  graph();
}

}  // namespace tess
