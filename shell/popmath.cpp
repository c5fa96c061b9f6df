// The picture display: one picture of the library shown on the screen the caller opened,
// with everything opened for it closed again before returning.
#include "popmath.h"

#include "dos/program_data.h"
#include "gxkit/effects.h"
#include "gxkit/sound.h"
#include "program.h"

namespace tess {

using gx::FXSETDELAY;
using gx::FXSETEFFECT;
using gx::FXVIRTUALDISPLAY;
using gx::GXCLOSELIB;
using gx::GXCREATEVIRTUAL;
using gx::GXGETTIME;
using gx::GXKEYCHECK;
using gx::GXOPENLIB;
using gx::GXSETBUFFER;
using gx::GXSETDISPLAY;
using gx::GXSETRANDOM;
using gx::GXVIRTUALDISPLAY;
using gx::PCXFREEIMAGE;
using gx::PCXGETLIBHEADER;
using gx::PCXLIBVIRTUAL;

const char* libname = "iter.gxl";
gx::GXLIB Lib{};
gx::GXHEADER logox{};
gx::PCXHEADER header1{};
unsigned char buffer[24576] = {};
int16_t pcxtype = 0;
DOS_DATA(libname, Lib, logox, header1, buffer, pcxtype);

void closepop() {
  GXCLOSELIB(&Lib);
  PCXFREEIMAGE(&logox);
}

void popmath(const char* logonam, int16_t itype, int16_t xloc, int16_t yloc, int16_t ilibe) {
  char libs[10] = {};
  int16_t gxType2 = 7;
  if (ilibe == 2) gxType2 = 5;
  pcxtype = gxType2;

  for (int i = 0; i < 9 && libname[i] != '\0'; i++) libs[i] = libname[i];
  int16_t retcode = GXOPENLIB(1, libs, &Lib, nullptr, 0);
  const bool opened = retcode == 0;
  GXKEYCHECK(1);
  GXSETBUFFER(buffer, 24576);
  GXSETDISPLAY(gxType2);
  // A descriptor whose opening failed must not be used, not even to close it: nothing can
  // be shown, so the call ends here with the kit's settings made as usual.
  if (!opened) return;

  PCXGETLIBHEADER(&Lib, logonam, &header1);
  int16_t width = static_cast<int16_t>(header1.x2 - header1.x1 + 1);
  int16_t depth = static_cast<int16_t>(header1.y2 - header1.y1 + 1);
  retcode = GXCREATEVIRTUAL(0, &logox, gxType2, width, depth);
  if (retcode != 0) {
    // No virtual picture to decode into, show or release.
    GXCLOSELIB(&Lib);
    return;
  }
  retcode = PCXLIBVIRTUAL(&Lib, logonam, &logox, 0, 0);
  if (retcode != 0) {
    closepop();
    return;
  }
  GXSETRANDOM(static_cast<uint16_t>(GXGETTIME() & 0xFFFF));

  if (itype == 1) {
    // The opening: the tune starts, then the Weave brings the picture in.
    beer();
    FXSETDELAY(80);
    FXSETEFFECT(10);
    FXVIRTUALDISPLAY(&logox, 0, 0, xloc, yloc, xloc + width, yloc + depth, 1);
  } else {
    GXVIRTUALDISPLAY(&logox, 0, 0, xloc, yloc, xloc + width, yloc + depth, 0);
  }
  closepop();
}

// ---- the opening tune ------------------------------------------------------------------------

gx::FXSOUND sh{};
unsigned char buffer3[960] = {};  // room for 120 note records
int16_t size2 = 0;
int16_t retcode = 0;
DOS_DATA(sh, buffer3, size2, retcode);

static const char* const kTune =
    "T220 O4 G4G4G4G4G4G4G4G4G4G. A4A4A4E4E4E4A.F#2F#4F#2F#4F#4F#4F#4F#2D4D4D4E4E4F#4G4G4G4G.";

// Starts the tune in the background; sh and buffer3 stay untouched while it plays.
void beer() {
  gx::FXINSTALLSOUND(0);
  size2 = gx::FXCONVERTSONG(kTune, buffer3);
  retcode = gx::FXSETSOUNDHEADER(&sh, 1, buffer3, static_cast<int32_t>(size2));
  retcode = gx::FXPLAYSOUND(&sh, 0, 1, 1);
}

}  // namespace tess
