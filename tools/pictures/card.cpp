/*
 * Opens a graphics screen on the emulated machine and copies rectangles of it into canvases, so
 * card_open must run before card_capture reads pixels, and card_close ends the session.
 */
#include "tools/pictures/card.h"

#include "dos/dos.h"
#include "graphics/graphics.h"
#include "machine/machine.h"

namespace pics {

namespace {

// The machine standing still: the generator only draws, it never waits.
class StillBackend : public pc::Backend {
 public:
  uint64_t now() override { return 0; }
  void clock_polled() override {}
  void sleep_until(uint64_t) override {}
  void keyboard_polled() override {}
  void wait_key() override { throw pc::ProgramExit{1}; }
};

}  // namespace

void card_open() {
  static StillBackend still;
  // A backend already attached stays in use; otherwise the static one serves, which outlives this
  // call.
  if (!pc::machine().has_backend()) pc::machine().attach(&still);
  int16_t driver = graphics::VGA, mode = graphics::VGAHI;
  graphics::initgraph(&driver, &mode, "");
}

void card_close() {
  graphics::closegraph();
}

Canvas card_capture(int x, int y, int w, int h) {
  Canvas c(w, h, 0);
  for (int yy = 0; yy < h; ++yy)
    for (int xx = 0; xx < w; ++xx)
      c.put(xx, yy, static_cast<int>(graphics::getpixel(x + xx, y + yy)));
  return c;
}

}  // namespace pics
