// The kit's effects module: transition effects that bring a virtual picture onto the screen
// cell by cell with a pause after each step, and drawable images whose pixels of one colour
// (the transparent colour) are left out.
//
// The settings are kept from call to call and never reset by the program: a value one
// stage sets is still in force for the next effect, whoever runs it.
#pragma once

#include <cstdint>
#include <vector>

#include "gxkit/gxkit.h"

namespace gx {

// ---- failure codes --------------------------------------------------------------------------

constexpr int16_t fxERR_EFFECT = -2000;  // an effect number outside 0 to 11
constexpr int16_t fxERR_GRAIN = -2001;   // a grain outside 1 to 1024
constexpr int16_t fxERR_DELAY = -2002;   // a pause above 5000 ms
// FXVIRTUALDISPLAY with one of the ten effects this kit does not carry (all but Explode and
// Weave): nothing is drawn.
constexpr int16_t fxERR_NOEFFECT = -2003;
// An FXIMAGE that FXCREATEIMAGE did not make, or one already destroyed.
constexpr int16_t fxERR_NOTIMAGE = -2004;

// ---- effects ------------------------------------------------------------------------------

constexpr int16_t kEffects = 12;
constexpr int16_t fxEXPLODE = 4;
constexpr int16_t fxWEAVE = 10;
constexpr int16_t fxWIPE = 11;

constexpr int16_t kMaxGrain = 1024;
constexpr int32_t kMaxDelayMs = 5000;

// "Weave Effect" and the others, blank padded to 20 characters; null outside 0 to 11.
const char* effect_name(int16_t effect);
// Whether this kit carries the effect's routine (Explode and Weave).
bool effect_built(int16_t effect);

// The settings as they stand.
struct FxSettings {
  int16_t effect = fxWIPE;
  int16_t hgrain = 8;  // cell width
  int16_t vgrain = 8;  // cell height
  int16_t sgrain = 1;  // step grain (no effect here uses it)
  int32_t delay_ms = 0;
  int16_t tile = 0;  // 1: a cell is the whole picture, always copied from its corner
};
FxSettings fx_settings();

int16_t FXSETEFFECT(int16_t effect);
int16_t FXSETGRAIN(int16_t hgrain, int16_t vgrain, int16_t sgrain);
int16_t FXSETDELAY(int32_t delay_ms);
int16_t FXSETTILE(int16_t on);  // any value other than 0 counts as 1

// Shows the picture from (vx, vy) on in the screen rectangle (x1, y1)-(x2, y2), both corners
// included, on the display page shown at the moment of the call, with the current effect
// and settings; `variant` picks one of the effect's two forms. 0 when the effect has run to
// its end; -20 when Esc cut a pause short (the rest stays undrawn); a cell copy's code; -999
// without a display type; fxERR_NOEFFECT for an effect the kit does not carry.
int16_t FXVIRTUALDISPLAY(GXHEADER* vh, int16_t vx, int16_t vy, int16_t x1, int16_t y1, int16_t x2,
                         int16_t y2, int16_t variant);

// One thing an effect does, in its order: a cell copied, or a pause.
struct FxStep {
  bool pause = false;
  int16_t col = 0;
  int16_t row = 0;
};
// The order of the effect over ndx x ndy cells, as FXVIRTUALDISPLAY runs it (for tests and
// tools); fxERR_NOEFFECT for an effect the kit does not carry.
int16_t effect_order(int16_t effect, int16_t variant, int ndx, int ndy, std::vector<FxStep>* out);

// ---- images with a transparent colour -------------------------------------------------------

constexpr uint16_t kImageMark = 0xCA02;

// A drawable image: a virtual picture and the mask of its transparent pixels.
struct FXIMAGE {
  uint16_t id = 0;              // kImageMark once made
  int16_t kcolor = 0;           // the transparent colour in force when the image was made
  GXHEADER* xormask = nullptr;  // the picture drawn
  uint8_t reserved[128] = {};   // the kit's mask bookkeeping (bytes 0-3: the mask's number)
};
static_assert(sizeof(FXIMAGE) == 128 + 2 * sizeof(void*));

// The transparent colour of the images made from now on, cut to the colours of the selected
// display type (16 when none is selected).
int16_t FXSETKEYCOLOR(int16_t color);
int16_t FXGETKEYCOLOR();
// Makes the image of a virtual picture of 1-bit planes; `vtype` is a memory kind (0 to 2).
int16_t FXCREATEIMAGE(FXIMAGE* image, GXHEADER* vh, int16_t vtype);
// Draws the image with its upper-left corner at (x, y) on a display page of the selected
// display type, cut to the screen, leaving out its transparent pixels.
int16_t FXPUTIMAGE(FXIMAGE* image, int16_t x, int16_t y, int16_t page);
int16_t FXDESTROYIMAGE(FXIMAGE* image);

}  // namespace gx
