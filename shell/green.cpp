// The palette ramp: greens, yellow-greens and greys loaded into the DAC registers behind
// the sixteen drawing colours.
#include "dos/program_data.h"
#include "program.h"

namespace tess {

static REGS regs;
DOS_DATA(regs);

// Palette index to the DAC register it shows in the standard palette of the 16-colour modes.
static void zSetAnalogHue(int16_t R, int16_t G, int16_t B, int16_t Index) {
  int16_t n = Index;
  if (Index == 6) n = 20;
  if (Index >= 8 && Index <= 15) n = (int16_t)(Index + 48);
  regs.h.ah = 0x10;
  regs.h.al = 0x10;
  regs.x.bx = (uint16_t)n;
  regs.h.dh = (uint8_t)R;
  regs.h.ch = (uint8_t)G;
  regs.h.cl = (uint8_t)B;
  int86(0x10, &regs, &regs);
}

void green() {
  static const int16_t rr[16] = {0, 0, 0, 0, 65, 48, 65, 52, 20, 4, 0, 81, 59, 69, 100, 100};
  static const int16_t gg[16] = {0,  50,  65,  48,  87, 90, 68,  79,
                                 41, 100, 100, 100, 87, 86, 100, 100};
  static const int16_t bb[16] = {0, 0, 0, 35, 38, 32, 0, 39, 20, 53, 0, 34, 0, 37, 0, 100};
  int16_t r[16];
  int16_t g[16];
  int16_t b[16];
  float calcr = 0;
  float calcg = 0;
  float calcb = 0;
  int16_t i = 0;

  for (i = 0; i < 16; i++) {
    r[i] = rr[i];
    g[i] = gg[i];
    b[i] = bb[i];
  }
  for (i = 0; i < 16; i++) {
    // Percent to a 6-bit level, rounded half up by the added 0.5 and the truncation.
    calcr = (float)((long double)r[i] * (long double)0.63);
    calcg = (float)((long double)g[i] * (long double)0.63);
    calcb = (float)((long double)b[i] * (long double)0.63);
    calcr = (float)((long double)calcr + 0.5L);
    calcg = (float)((long double)calcg + 0.5L);
    calcb = (float)((long double)calcb + 0.5L);
    zSetAnalogHue((int16_t)calcr, (int16_t)calcg, (int16_t)calcb, i);
  }
}

}  // namespace tess
