// Blocks: 1 + 2 + ... + 9 = 45 as a staircase of 45 blocks, column by column, with the sum
// written term by term across the top and the running total in a box at the left.
#include "blocks.h"
#include "dos/program_data.h"
#include "program.h"

namespace tess {

// Final places of the blocks, column m (m + 1 blocks) at x 610 - 30m, level r at y 310 - 22r.
// clang-format off
static int16_t placx[100] = {
    610,
    580, 580,
    550, 550, 550,
    520, 520, 520, 520,
    490, 490, 490, 490, 490,
    460, 460, 460, 460, 460, 460,
    430, 430, 430, 430, 430, 430, 430,
    400, 400, 400, 400, 400, 400, 400, 400,
    370, 370, 370, 370, 370, 370, 370, 370, 370};
static int16_t placy[100] = {
    310,
    310, 288,
    310, 288, 266,
    310, 288, 266, 244,
    310, 288, 266, 244, 222,
    310, 288, 266, 244, 222, 200,
    310, 288, 266, 244, 222, 200, 178,
    310, 288, 266, 244, 222, 200, 178, 156,
    310, 288, 266, 244, 222, 200, 178, 156, 134};
// clang-format on
// Blocks standing once columns 0 to m are complete.
static int16_t topk[50] = {1, 3, 6, 10, 15, 21, 28, 36, 45};
static char hatch_2[8] = {(char)0x82, 0x44, 0x28, 0x10, 0x28, 0x44, (char)0x82, 0x01};
int32_t start_tim;
int16_t iglob_tim;
DOS_DATA(placx, placy, topk, hatch_2, start_tim, iglob_tim);

// Twins of the shell's tick pauses and random draw, with this module's own globals.
int32_t get_tics() {
  return biostime(0, 0);
}

int16_t chek_delay(int32_t start_tim, int32_t interval) {
  int32_t diff = get_tics() - start_tim;
  if (diff < 0) diff += 1573040L;
  return diff >= interval ? 1 : 0;
}

int16_t bus_wait(int32_t start_tim, int32_t interval) {
  while (!chek_delay(start_tim, interval)) {
  }
  return 1;
}

int16_t mixx(int16_t enter) {
  float u = 0;
  if (iglob_tim == 0) {
    srand((uint16_t)time(nullptr));
    iglob_tim = 1;
  }
  u = (float)(rand() / 32767.0L);
  return (int16_t)((long double)enter * u + 1);
}

void blocks() {
  int16_t nmax = 0;
  float kf = 21.874998f;  // a block's height less one, kept as a float and truncated
  int16_t k = (int16_t)kf;
  int16_t c0 = 0;
  int16_t l = 0;
  int16_t topind = 0;
  int16_t xcar = 0;
  int16_t ycar = 0;
  int16_t ll = 0;
  float ycalc = 0;
  char numc[10] = {};
  int16_t j = 0;
  int16_t t = 0;
  int16_t drv = graphics::EGA;
  int16_t mode = graphics::EGAHI;

  initgraph(&drv, &mode, "");
  green();
  xcar = 5;
  ycar = 25;
  iglob_tim = 0;
  nmax = 45;
  setfillpattern(hatch_2, 7);
  bar(0, 0, 640, 350);
  setfillstyle(1, 10);
  bar(0, 10, 640, 340);
  setfillpattern(hatch_2, 7);
  bar(10, 200, 150, 280);
  setfillstyle(1, 10);
  bar(15, 205, 145, 275);
  c0 = 1;
  l = 0;
  topind = 0;
  setcolor(0);
  settextstyle(0, 0, 2);

  for (j = 0; j < nmax; j++) {
    setfillstyle(1, c0);
    ll = mixx(10);
    ycalc = (float)(ll / 10.0L);
    // The total shows from the second block of a column on; column 0 never shows its own.
    if (topk[topind] < j) {
      topind = (int16_t)(topind + 1);
      settextstyle(0, 0, 4);
      itoa(topk[topind], numc, 10);
      setfillstyle(1, 10);
      bar(15, 205, 145, 275);
      setfillstyle(1, c0);
      outtextxy(70, 210, numc);
      settextstyle(0, 0, 2);
    }
    // The drop lands a random share of the way from row 100 to the column's top block.
    ycalc = (float)(((long double)placy[topk[topind] - 1] - 100.0L) * ycalc);
    if (placy[j] == 310) {
      l = (int16_t)(l + 1);
      itoa(l, numc, 10);
      outtextxy(xcar, ycar, numc);
      xcar = (int16_t)(xcar + 19);
      if (l != 9) outtextxy(xcar, ycar, "+");
      xcar = (int16_t)(xcar + 24);
    }
    t = (int16_t)ycalc;
    bar(placx[j], t + 50, placx[j] + 30, t + 50 + k);
    start_tim = get_tics();
    bus_wait(start_tim, 12);
    setfillstyle(1, 10);
    bar(placx[j], t + 50, placx[j] + 30, t + 50 + k);
    setfillstyle(1, c0);
    bar(placx[j], placy[j], placx[j] + 30, placy[j] + k);
    c0 = (int16_t)(c0 + 1);
    if (c0 == 10) c0 = (int16_t)(c0 + 1);
  }
  getch();
  closegraph();
}

}  // namespace tess
