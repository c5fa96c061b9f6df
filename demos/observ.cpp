// The sequence puzzle: symbols from "letter2.pcx" revealed one by one with a transition
// effect; the user draws the next one on paper.
#include "dos/program_data.h"
#include "gxkit/effects.h"
#include "popmath.h"
#include "program.h"

namespace tess {

using gx::FXSETDELAY;
using gx::FXSETEFFECT;
using gx::FXSETGRAIN;
using gx::FXVIRTUALDISPLAY;
using gx::GXCLOSELIB;
using gx::GXCREATEVIRTUAL;
using gx::GXKEYCHECK;
using gx::GXOPENLIB;
using gx::GXSETBUFFER;
using gx::GXSETDISPLAY;
using gx::GXSETMODE;
using gx::PCXFREEIMAGE;
using gx::PCXGETLIBHEADER;
using gx::PCXLIBVIRTUAL;

static char hatch_2[8] = {(char)0x82, 0x44, 0x28, 0x10, 0x28, 0x44, (char)0x82, 0x01};
DOS_DATA(hatch_2);

// Whether Lib was opened by observ: a descriptor whose opening failed must not be used, not
// even to close it.
static bool lib_open = false;
DOS_DATA(lib_open);

// The six pieces: source x, screen x1 and x2, Explode variant (rows 14 on, 50 to 100).
static const int16_t pieces[6][4] = {
    {10, 50, 103, 1},   {64, 150, 200, 2},  {115, 250, 300, 1},
    {168, 350, 397, 2}, {216, 447, 500, 1}, {275, 550, 590, 2},
};

void clos2pop() {
  if (lib_open) GXCLOSELIB(&Lib);
  lib_open = false;
  PCXFREEIMAGE(&logox);
  closegraph();
  GXSETMODE(0);
}

void observ(const char* logonam, int16_t itype, int16_t xloc, int16_t yloc) {
  int16_t g_drive = 3;
  int16_t g_mod = 1;
  (void)itype;
  (void)xloc;
  (void)yloc;

  int16_t retcode = GXOPENLIB(1, libname, &Lib, nullptr, 0);
  lib_open = retcode == 0;
  retcode = GXKEYCHECK(1);
  retcode = GXSETBUFFER(buffer, 24576);
  pcxtype = 5;
  retcode = GXSETDISPLAY(pcxtype);
  retcode = GXSETMODE(1);
  initgraph(&g_drive, &g_mod, "");

  // Without the library or a virtual picture there is nothing to decode into or from; that
  // ends the visit as a failed decoding does.
  retcode = -1;
  if (lib_open) {
    PCXGETLIBHEADER(&Lib, logonam, &header1);
    const int16_t width = static_cast<int16_t>(header1.x2 - header1.x1 + 1);
    const int16_t depth = static_cast<int16_t>(header1.y2 - header1.y1 + 1);
    if (GXCREATEVIRTUAL(0, &logox, 7, width, depth) == 0) {
      retcode = PCXLIBVIRTUAL(&Lib, logonam, &logox, 0, 0);
    }
  }
  if (retcode != 0) {
    clos2pop();
    return;
  }
  retcode = FXSETGRAIN(1, 1, 1);

  setfillstyle(1, 6);
  bar(0, 26, 640, 227);
  setbkcolor(6);
  setfillpattern(hatch_2, 2);
  bar(0, 26, 640, 227);

  retcode = FXSETDELAY(120);
  retcode = FXSETEFFECT(4);
  for (const auto& p : pieces) {
    retcode = FXVIRTUALDISPLAY(&logox, p[0], 14, p[1], 50, p[2], 100, p[3]);
  }
  outtextxy(26, 300, "Please draw the next symbol (?) on a sheet of paper and press Enter");
  getch();
  retcode = FXVIRTUALDISPLAY(&logox, 317, 14, 550, 50, 598, 100, 1);
  getch();
  clos2pop();
}

void ob123() {
  observ("letter2.pcx", 1, 0, 0);
}

}  // namespace tess
