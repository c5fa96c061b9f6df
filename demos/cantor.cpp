// The Cantor set: a bar, and row by row below it the pieces left when the middle third of
// every piece is removed, one row per key.
#include "dos/program_data.h"
#include "program.h"

namespace tess {

static int16_t orecl[128];  // pieces of the row last drawn, left and right columns
static int16_t orecr[128];
static int16_t nrecl[128];  // pieces of the row being built
static int16_t nrecr[128];
DOS_DATA(orecl, orecr, nrecl, nrecr);

void cantor() {
  int16_t n = 0;
  int16_t bot = 0;
  int16_t wid = 20;
  int16_t inc = 30;
  int16_t j = 0;
  int16_t k = 0;
  int16_t t = 0;
  int16_t drv = graphics::EGA;
  int16_t mode = graphics::EGAHI;

  initgraph(&drv, &mode, "");
  orecl[0] = 40;
  orecr[0] = 600;
  setfillstyle(1, 10);
  bar(40, 50, 600, 70);

  n = 2;
  bot = 50;
  while (n < 128) {
    // Each old piece leaves its outer thirds; integer division keeps both ends on a column.
    for (j = 0, k = 0; k < n - 1; j++, k += 2) {
      t = (int16_t)((orecr[j] - orecl[j]) / 3);
      nrecl[k] = orecl[j];
      nrecr[k] = (int16_t)(orecl[j] + t);
      nrecl[k + 1] = (int16_t)(orecr[j] - t);
      nrecr[k + 1] = orecr[j];
    }
    for (k = 0; k < n; k++) {
      orecl[k] = nrecl[k];
      orecr[k] = nrecr[k];
    }
    bot = (int16_t)(bot + inc);
    for (k = 0; k < n; k++) bar(orecl[k], bot, orecr[k], bot + wid);

    if (n == 2) {
      outtextxy(10, 10, "Begin with a line and remove the middle third");
    } else {
      setfillstyle(1, 0);
      bar(0, 0, 640, 20);
      if (n == 64)
        outtextxy(10, 10, "The Cantor Set is the dust of points that remain");
      else
        outtextxy(10, 10, "Remove the middle third of the remaining segments");
      setfillstyle(1, 10);
    }
    outtextxy(10, 300, "Press Enter");
    getch();
    n = (int16_t)(2 * n);
  }
  closegraph();
}

}  // namespace tess
