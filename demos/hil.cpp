// The generator curve: the Hilbert curve of orders 2 to 7 from one recursive generator,
// each order drawn over the last in a new colour.
#include "dos/program_data.h"
#include "program.h"

namespace tess {

static float x1, y1, x2, y2;  // segment start and pen position, world units
static float r;
// Depth still to go, shared by the whole recursion: generate takes one off on entry and puts it
// back on exit, so its four nested calls start from the same value.
static int16_t level;
static int16_t iflag;
static int16_t intiter;
static float xmin, xmax, ymin, ymax;
DOS_DATA(x1, y1, x2, y2, r, level, iflag, intiter, xmin, xmax, ymin, ymax);

static void plot_init() {
  int16_t drv = graphics::EGA;
  int16_t mode = graphics::EGAHI;
  initgraph(&drv, &mode, "");
  xmin = -399.9f;
  xmax = 399.9f;
  ymin = -300.0f;
  ymax = 300.0f;
}

// Maps the window to 640 x 350 pixels and flips y, since screen rows count downwards. The start
// (-200, -200) gives 159.96 and 58.33, cut to 159 and 58, so it lands on column 159, row 350 - 58
// = 292.
static void plot_draw() {
  float xpoint = 0;
  float ypoint = 0;
  int16_t xplot = 0;
  int16_t yplot = 0;

  xpoint = (float)(((long double)x1 - xmin) * (640.0L / ((long double)xmax - xmin)));
  ypoint = (float)(((long double)y1 - ymin) * (350.0L / ((long double)ymax - ymin)));
  xplot = (int16_t)xpoint;
  yplot = (int16_t)(350 - (int16_t)ypoint);
  moveto(xplot, yplot);
  xpoint = (float)(((long double)x2 - xmin) * (640.0L / ((long double)xmax - xmin)));
  ypoint = (float)(((long double)y2 - ymin) * (350.0L / ((long double)ymax - ymin)));
  xplot = (int16_t)xpoint;
  yplot = (int16_t)(350 - (int16_t)ypoint);
  lineto(xplot, yplot);
}

static void process() {
  plot_draw();
}

// Joins four smaller copies by three segments: along (r1, r2), along (r2, r1), then back along
// (-r1, -r2). Swapped arguments mirror the first copy, swapped and negated ones the last. At level
// 1 with (r, 0) there are no copies and the pen goes right, up, left.
static void generate(float r1, float r2) {
  // The outermost call writes the caption; nested calls find iflag already 1.
  if (iflag == 0) {
    if (intiter == 0) {
      outtextxy(0, 0, "The generator is a connected set of straight lines");
    } else {
      bar(0, 0, 640, 15);
      outtextxy(0, 0, "Apply a scaled down version of generator 4 times to previous curve");
    }
    iflag = 1;
  }
  level = (int16_t)(level - 1);
  if (level > 0) generate(r2, r1);
  x2 = (float)((long double)x2 + r1);
  y2 = (float)((long double)y2 + r2);
  process();
  x1 = x2;
  y1 = y2;
  if (level > 0) generate(r1, r2);
  x2 = (float)((long double)x2 + r2);
  y2 = (float)((long double)y2 + r1);
  process();
  x1 = x2;
  y1 = y2;
  if (level > 0) generate(r1, r2);
  x2 = (float)((long double)x2 - r1);
  y2 = (float)((long double)y2 - r2);
  process();
  x1 = x2;
  y1 = y2;
  if (level > 0) generate(-r2, -r1);
  level = (int16_t)(level + 1);
}

void hil() {
  static const int16_t orders[6] = {2, 3, 4, 5, 6, 7};
  static const int16_t colors[6] = {5, 7, 15, 1, 14, 10};
  // Lengths halve while a side grows from 3 to 127 segments, so the curve stays between -200 and
  // 200: 3 x 100 = 300 units at order 2, 127 x 3.125 = 396.875 at order 7.
  static const float lengths[6] = {100.0f, 50.0f, 25.0f, 12.5f, 6.25f, 3.125f};
  int16_t s = 0;

  intiter = 0;
  iflag = 0;
  plot_init();
  setfillstyle(1, 0);
  for (s = 0; s < 6; s++) {
    // The caption is rewritten at steps 2, 3, 5 and 6; step 4 keeps the white one of step 3.
    if (s == 1) {
      iflag = 0;
      intiter = 1;
    }
    if (s == 2) iflag = 0;
    level = orders[s];
    setcolor(colors[s]);
    r = lengths[s];
    // generate moves by adding to x2 and y2, so without this an order would start where the last
    // one ended.
    x1 = y1 = x2 = y2 = -200.0f;
    generate(r, 0.0f);
    if (s == 3) iflag = 0;
    if (s == 4) {
      iflag = 0;
      outtextxy(10, 300, "If you have time press return,otherwise press ESC");
    }
    ian = getk();
    if (ian == 27) break;
  }
  closegraph();
}

}  // namespace tess
