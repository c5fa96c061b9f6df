// The graphics library on the emulated card, off screen: the generator opens the 640 x 480
// screen, lets the library draw what the program itself would draw (bars, fill patterns,
// text), and reads the pixels back into a canvas.
#pragma once

#include "tools/pictures/canvas.h"

namespace pics {

// initgraph(VGA, VGAHI) on a machine that stands still; the screen is cleared.
void card_open();
void card_close();
// The screen rectangle (x, y, w, h) as a canvas in the standard palette.
Canvas card_capture(int x, int y, int w, int h);

}  // namespace pics
