// Midpoint polygons: a nine-sided polygon replaced, screen after screen, by the polygon of
// its side midpoints, until an ellipse-like convex figure emerges.
#include "dos/program_data.h"
#include "program.h"

namespace tess {

// The polygon lives for the whole run: a second visit goes on from where the first ended.
static float xa[20] = {-10.0f, 5.0f, -2.0f, 3.0f, 6.0f, 2.7f, 8.9f, 3.0f, -9.0f};
static float yb[20] = {-5.0f, 8.0f, 6.3f, 4.7f, 4.9f, 6.0f, 9.0f, 7.2f, 6.5f};
static float xnew[20];
static float ynew[20];
static int16_t icoutt;
DOS_DATA(xa, yb, xnew, ynew, icoutt);

static float xmin, xmax, ymin, ymax;
DOS_DATA(xmin, xmax, ymin, ymax);

// Draws the current polygon, replaces it by its midpoints and marks those, so the dots on one
// screen are the vertices of the next. jj must not pass 20, the size of the arrays.
static void plotm(int16_t jj) {
  char outc[10] = {};
  float xpoint = 0;
  float ypoint = 0;
  int16_t xplot = 0;
  int16_t yplot = 0;
  int16_t a = 0;
  int16_t b = 0;
  uint16_t i = 0;
  uint16_t n = (uint16_t)jj;

  if (icoutt == 0) {
    int16_t drv = graphics::EGA;
    int16_t mode = graphics::EGAHI;
    initgraph(&drv, &mode, "");
  }
  setfillstyle(1, 15);
  setcolor(15);
  bar(0, 0, 640, 350);

  setcolor(4);
  if (icoutt == 0)
    outtextxy(15, 20, "Start with a Polygon whose Vertices are Random");
  else if (icoutt == 11)
    outtextxy(15, 20, "Eventually an ellipse-like convex figure almost always emerges");
  else
    outtextxy(15, 20, "Replace it by the Polygon formed from the midpoints of its sides");
  moveto(10, 10);
  lineto(630, 10);
  lineto(630, 340);
  lineto(10, 340);
  lineto(10, 10);

  xmax = 15.0f;
  xmin = -17.92181f;
  ymax = 12.0f;
  ymin = -12.0f;

  for (i = 0; i < n; i++) {
    xpoint = (float)(((long double)xa[i] - xmin) * (640.0L / ((long double)xmax - xmin)));
    ypoint = (float)(((long double)yb[i] - ymin) * (350.0L / ((long double)ymax - ymin)));
    xplot = (int16_t)xpoint;
    // ymin is -12, so taking it off moves the picture 12 rows down: the first vertex, y = -5,
    // gives 7 x 350 / 24 = 102 and lands on row 350 - 102 + 12 = 260.
    yplot = (int16_t)(350 - (int16_t)ypoint - (int16_t)ymin);
    itoa(i + 1, outc, 10);
    if (i == 0) {
      moveto(xplot, yplot);
      a = xplot;
      b = yplot;
    } else {
      lineto(xplot, yplot);
    }
    setcolor(0);
    outtextxy(xplot - 10, yplot - 10, outc);
    setcolor(4);
    // The next side must start at this vertex, whatever was drawn for its number.
    moveto(xplot, yplot);
  }
  lineto(a, b);

  // Midpoints go to xnew and ynew first because the closing side needs vertex 0 unmoved: -9 and
  // -10 give -9.5, while an xa[0] already replaced by -2.5 would give -5.75.
  for (i = 0; i < n; i++) {
    // The last vertex pairs with the first: its midpoint is that of the closing side.
    uint16_t partner = (uint16_t)(i + 1 == n ? 0 : i + 1);
    xnew[i] = (float)(((long double)xa[i] + xa[partner]) / 2.0L);
    ynew[i] = (float)(((long double)yb[i] + yb[partner]) / 2.0L);
  }
  for (i = 0; i < n; i++) {
    xa[i] = xnew[i];
    yb[i] = ynew[i];
  }

  for (i = 0; i < n; i++) {
    xpoint = (float)(((long double)xa[i] - xmin) * (640.0L / ((long double)xmax - xmin)));
    ypoint = (float)(((long double)yb[i] - ymin) * (350.0L / ((long double)ymax - ymin)));
    xplot = (int16_t)xpoint;
    yplot = (int16_t)(350 - (int16_t)ypoint - (int16_t)ymin);
    setcolor(2);
    circle(xplot, yplot, 5);
    setfillstyle(1, 2);
    // The fill spreads until it meets colour 2, so the circle has to be drawn in that colour
    // first.
    floodfill(xplot, yplot, 2);
    setcolor(0);
  }

  outtextxy(15, 340, "Press Enter");
  getch();
  icoutt = (int16_t)(icoutt + 1);
}

static void midpoint() {
  int16_t nmax = 9;
  int16_t screen = 0;

  // plotm opens graphics at count 0, which a new visit needs because middy closes them at the end.
  // The count also picks the caption; 11 is the last of the twelve screens.
  icoutt = 0;
  for (screen = 0; screen < 12; screen++) plotm(nmax);
}

void middy() {
  midpoint();
  closegraph();
}

}  // namespace tess
