// Zeno's race: a runner sprite on the 320 x 200 screen covers half the remaining distance
// in each run, over a background and under a foreground layer from the picture library.
#include "dos/program_data.h"
#include "gxkit/effects.h"
#include "popmath.h"
#include "program.h"

namespace tess {

using gx::FXCREATEIMAGE;
using gx::FXDESTROYIMAGE;
using gx::FXIMAGE;
using gx::FXPUTIMAGE;
using gx::FXSETKEYCOLOR;
using gx::GXCLOSELIB;
using gx::GXCREATEVIRTUAL;
using gx::GXDELAY;
using gx::GXDESTROYVIRTUAL;
using gx::GXDISPLAYDISPLAY;
using gx::GXHEADER;
using gx::GXLIB;
using gx::GXOPENLIB;
using gx::GXSETBUFFER;
using gx::GXSETDISPLAY;
using gx::GXSETDISPLAYPALETTE;
using gx::GXSETMODE;
using gx::GXSETPAGE;
using gx::GXVERIFYDISPLAYTYPE;
using gx::GXVIRTUALDISPLAY;
using gx::GXVIRTUALVIRTUAL;
using gx::PCXFREEIMAGE;
using gx::PCXGETLIBPALETTE;
using gx::PCXLIBIMAGE;

static const char* scenename = "palad3.pcx";  // the background
static const char* manname = "greek.PCX";     // the runner's seven frames side by side
static const char* treename = "tree5.pcx";    // the foreground he passes behind
static const char* barname = "bar2.pcx";      // the caption strip
// Used as the display type, as the type of the buffers made in TransparentPut, and as the value
// PCXLIBIMAGE must return for a picture to count as loaded.
static int16_t pcxtype1 = 2;
// Run iter ends once x is below its entry. The entries roughly halve the distance to column 9:
// from 285 - 9 = 276 to 147 - 9 = 138, then 69, 34, 16, 8, 4 and 2.
static const int16_t xthres[7] = {147, 78, 43, 25, 17, 13, 11};
static int16_t x = 0;
static int16_t y = 0;
static int16_t iter = 0;
static GXHEADER scene{};
static GXHEADER man{};
static GXHEADER tree{};
static GXHEADER barh{};
static GXLIB library{};
static unsigned char bucket[1024] = {};
static unsigned char pcxpal[768] = {};
DOS_DATA(scenename, manname, treename, barname, pcxtype1, x, y, iter, scene, man, tree, barh,
         library, bucket, pcxpal);

// Cuts the rectangle x1, y1 to x2, y2, both corners included, out of image into a temporary
// buffer, makes a clipping of it and puts that at x, y on page. Returns 0 or the first failing
// code. The runner's 10 to 34 by 3 to 47 needs a buffer of 25 x 45.
int16_t TransparentPut(GXHEADER* image, int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t x,
                       int16_t y, int16_t page) {
  GXHEADER xormask{};
  FXIMAGE clipping{};
  int16_t retcode = GXCREATEVIRTUAL(0, &xormask, pcxtype1, x2 - x1 + 1, y2 - y1 + 1);
  if (retcode != 0) return retcode;
  retcode = GXVIRTUALVIRTUAL(image, x1, y1, x2, y2, &xormask, 0, 0, 0);
  // retcode goes on to hold the result of the put, so made remembers separately whether there is a
  // clipping to destroy.
  bool made = false;
  if (retcode == 0) {
    retcode = FXCREATEIMAGE(&clipping, &xormask, 0);
    made = retcode == 0;
  }
  if (retcode == 0) retcode = FXPUTIMAGE(&clipping, x, y, page);
  if (made) FXDESTROYIMAGE(&clipping);
  GXDESTROYVIRTUAL(&xormask);
  return retcode;
}

// Ends a run whose frame could not be drawn: back to text mode, where the message shows.
static int16_t frame_failed(const char* format, int16_t code) {
  GXSETPAGE(0);
  GXSETMODE(0);
  printf(format, code);
  return code;
}

// Plays one run: builds a frame on *page, shows it, swaps pages and moves x, until x falls below
// xthres[iter]; iter must be 0 to 6. x and *page outlive the call, so the next run goes on from
// where this one stopped.
int16_t Animate(int16_t dir, int16_t* page) {
  int16_t istart = 0;
  int16_t x1 = 0, y1 = 0, dx = 0, dy = 0;
  if (dir == 2) {
    x1 = 10;
    y1 = 3;
    dx = -3;
    dy = 0;
  }
  int16_t count = 0;
  int16_t done = 0;
  int16_t retcode = 0;
  while (done == 0) {
    const int16_t x2 = x1 + 24;
    const int16_t y2 = y1 + 44;
    const int16_t newpage = 1 - *page;
    // The scene covers the whole page, which wipes the old runner but the caption strip too; the
    // strip is therefore copied back from the other page in each frame.
    int16_t copy = GXVIRTUALDISPLAY(&scene, 0, 0, 0, 0, 319, 199, *page);
    // The first frame of a run lays a bare strip to remove the previous caption; when iter is 6 no
    // new text follows.
    if (istart == 0) {
      const int16_t bar = GXVIRTUALDISPLAY(&barh, 0, 0, 0, 0, 319, 15, newpage);
      if (copy == 0) copy = bar;
      GXDISPLAYDISPLAY(0, 0, 319, 15, newpage, 0, 0, *page);
      istart = 1;
    }
    if (iter == 0) {
      outtextxy(1, 1, "Zeno crosses 1/2 the Palladium");
    } else if (iter <= 4) {
      outtextxy(1, 1, "He goes 1/2 the remaining distance");
    } else if (iter == 5) {
      outtextxy(1, 1, "He gets arbitrarily close");
    }
    GXDISPLAYDISPLAY(0, 0, 319, 15, newpage, 0, 0, *page);
    if (copy != 0) return frame_failed("gxVirtualDisplay error: %d\n", copy);

    retcode = TransparentPut(&man, x1, y1, x2, y2, x, y, *page);
    if (retcode == 0 && dir == 2) {
      // Source and target are the same rectangle: the foreground picture is laid out in screen
      // coordinates, and the piece over the runner is enough to cover him.
      retcode = TransparentPut(&tree, x, y, x + 24, y + 44, x, y, *page);
    }
    if (retcode != 0) return frame_failed("TransPut error: %d\n", retcode);

    GXSETPAGE(*page);
    *page = 1 - *page;
    x = x + dx;
    y = y + dy;
    // The first run passes 147, which is not below 147, and stops at 144; the later runs stop at
    // 75, 42, 24, 15, 12 and 9.
    if (x < 8 || x < xthres[iter]) {
      done = 1;
    } else {
      count = count + 1;
      if (count == 7) count = 0;
      // The frames start 45 columns apart from column 10, so count 0 to 6 gives 10 to 280.
      x1 = 45 * count + 10;
    }
    retcode = GXDELAY(50);
  }
  return retcode;
}

// Releases the pictures loaded so far (a header that never held one only gives a code),
// closes the library and leaves graphics.
static void release_all() {
  PCXFREEIMAGE(&tree);
  PCXFREEIMAGE(&man);
  PCXFREEIMAGE(&barh);
  PCXFREEIMAGE(&scene);
  GXCLOSELIB(&library);
  closegraph();
}

void zeno() {
  int16_t retcode = GXVERIFYDISPLAYTYPE(pcxtype1);
  g_driver = 9;
  g_mode = 0;
  if (retcode != 0) {
    printf("Error: This program requires at least an EGA system to run . . .");
    closegraph();
    return;
  }
  GXSETBUFFER(buffer, 24576);
  retcode = GXOPENLIB(1, "iter.gxl", &library, bucket, 1024);
  if (retcode != 0) {
    printf("gxOpenLib error: %d\n", retcode);
    closegraph();
    return;
  }

  // The runner's result is not looked at; a missing runner shows when he is first drawn.
  scene = GXHEADER{};
  man = GXHEADER{};
  barh = GXHEADER{};
  tree = GXHEADER{};
  GXHEADER* loads[4] = {&scene, &man, &barh, &tree};
  const char* names[4] = {scenename, manname, barname, treename};
  for (int i = 0; i < 4; i++) {
    retcode = PCXLIBIMAGE(0, &library, names[i], loads[i], -1);
    if (loads[i] != &man && retcode != pcxtype1) {
      printf("pcxLibImage error: %d\n", retcode);
      // Frees from the failed picture back to the first; the headers after it have not been loaded
      // yet.
      for (int k = i; k >= 0; k--) PCXFREEIMAGE(loads[k]);
      GXCLOSELIB(&library);
      closegraph();
      return;
    }
  }

  FXSETKEYCOLOR(0);
  retcode = GXSETDISPLAY(pcxtype1);
  initgraph(&g_driver, &g_mode, "");
  if (retcode != 0) {
    printf("gxSetDisplay error: %d\n", retcode);
    release_all();
    return;
  }
  retcode = GXSETMODE(1);
  if (retcode != 0) {
    printf("gxSetMode error: %d\n", retcode);
    release_all();
    return;
  }
  // This result also guards the loop below: if the palette cannot be read, no run is played.
  retcode = PCXGETLIBPALETTE(2, &library, scenename, pcxpal);
  if (retcode == 0) GXSETDISPLAYPALETTE(pcxpal);

  int16_t dir = 2;
  int16_t page = 1;
  iter = 0;
  x = 285;
  y = 140;
  while (retcode == 0 && iter != 7) {
    retcode = Animate(dir, &page);
    getch();
    iter = iter + 1;
  }
  if (retcode != 0) getch();
  GXSETPAGE(0);
  GXSETMODE(0);
  release_all();
}

}  // namespace tess
