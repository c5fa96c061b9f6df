// Private to the graphics library: its own view of the screen (geometry fixed at initgraph,
// whatever the card is switched to later), the drawing settings, and the pixel helpers that
// every operation shares.
#pragma once

#include <cstdint>
#include <mutex>

#include "graphics/graphics.h"
#include "machine/machine.h"
#include "machine/video_card.h"

namespace pc::gfx {

enum class LineStyle { kSolid = 0, kDotted = 1, kCentre = 2, kDashed = 3, kUser = 4 };

struct GraphState {
  static constexpr size_t kLayerSlot = 0;  // see LayerState::kFixedSlots

  bool open = false;
  int result = 0;  // graphresult: 0 or a negative code of the last failed call
  int driver = 0;
  int mode = 0;
  uint8_t bios_mode = 0x03;

  // The library's own geometry: set at initgraph and never read back from the card.
  int width = 0;
  int height = 0;
  int bytes_per_line = 0;
  uint32_t base = 0;
  double aspect = 1.0;  // vertical radius scale for round circles on a 4:3 monitor

  uint8_t color = 15;
  uint8_t bkcolor = 0;

  int fill_style = 1;
  uint8_t fill_color = 15;
  uint8_t user_pattern[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

  LineStyle line_style = LineStyle::kSolid;
  uint16_t line_pattern = 0xFFFF;  // bit 15 is the first pixel of a line
  int thickness = 1;
  int write_mode = 0;  // COPY_PUT or XOR_PUT, lines only

  int text_font = 0;
  int text_dir = 0;
  int text_size = 1;

  int cur_x = 0;
  int cur_y = 0;

  // Made from the settings above by settle_lines at each change of them, for the curve
  // step (line_step.h): whether a line may be drawn as one (the style and thickness allow
  // it, and every line of the screen starts at the same place in a word and lies whole
  // inside the planes); each plane's bit of the colour over a whole word; and the bits of a
  // word that a line keeps whatever its mask, all of them in XOR mode.
  bool steps = false;
  uint64_t ink[4] = {};
  uint64_t keep = 0;
};

// Brings GraphState's steps, ink and keep up to date with the settings they are made from.
inline void settle_lines(GraphState& s) {
  const uint32_t end =
      s.base + static_cast<uint32_t>(s.height) * static_cast<uint32_t>(s.bytes_per_line);
  s.steps = s.line_pattern == 0xFFFF && s.thickness == 1 && s.bytes_per_line % 8 == 0 &&
            end <= VideoCard::kPlaneBytes;
  for (int k = 0; k < 4; ++k) s.ink[k] = uint64_t{0} - ((s.color >> k) & 1u);
  s.keep = s.write_mode == graphics::XOR_PUT ? ~uint64_t{0} : 0;
}

// The library's state belongs to the machine, so that a machine reset closes the library.
inline GraphState& state() {
  return pc::machine().layers.get<GraphState>();
}

// Library colour numbers above 15 folded onto the card's 16 (see the table in graphics.cpp).
uint8_t map_color(int color);

// The 8-byte cell of fill style `style` (user pattern for 12); null for an unknown style.
const uint8_t* fill_pattern(int style);

// Start of every operation: interrupts and posted keys are delivered first.
inline pc::Machine& begin_call() {
  pc::Machine& m = pc::machine();
  m.service();
  return m;
}

// End of a drawing operation that changed the card: the window paces visible growth by it.
inline void report_drawing(pc::Machine& m, bool drew) {
  if (drew) m.drew();
}

// Pixel access in the library's geometry; callers hold the card lock and have clipped.
inline uint32_t pixel_offset(const GraphState& s, int x, int y) {
  return (s.base + static_cast<uint32_t>(y) * static_cast<uint32_t>(s.bytes_per_line) +
          static_cast<uint32_t>(x >> 3)) &
         0xFFFFu;
}

inline bool on_screen(const GraphState& s, int x, int y) {
  return x >= 0 && y >= 0 && x < s.width && y < s.height;
}

struct Planes {
  uint8_t* p[4];
};

inline Planes planes(pc::Machine& m) {
  VideoCard& v = m.video;
  return Planes{{v.plane(0), v.plane(1), v.plane(2), v.plane(3)}};
}

// One drawing operation: `draw(planes)` runs with the card held and returns whether it drew
// anything, which is reported once the card is let go, so that a window pacing its frames
// waits without holding up the display.
template <class Draw>
inline void draw_and_report(pc::Machine& m, Draw&& draw) {
  bool drew = false;
  {
    CardHold hold(m.video);
    drew = draw(planes(m));
  }
  report_drawing(m, drew);
}

// Writes colour `c` at one on-screen pixel; `xor_mode` combines it with what is there.
inline void plot(const Planes& pl, const GraphState& s, int x, int y, uint8_t c, bool xor_mode) {
  const uint32_t off = pixel_offset(s, x, y);
  const uint8_t m = static_cast<uint8_t>(0x80u >> (x & 7));
  if (xor_mode) {
    for (int k = 0; k < 4; ++k)
      if (c & (1 << k)) pl.p[k][off] ^= m;
  } else {
    // The planes lie 64 KiB apart: read all four before writing any, so that no read waits
    // on a write to the same low address bits.
    uint8_t v[4];
    for (int k = 0; k < 4; ++k) v[k] = pl.p[k][off];
    for (int k = 0; k < 4; ++k) {
      const uint8_t set = static_cast<uint8_t>(-((c >> k) & 1));
      pl.p[k][off] = static_cast<uint8_t>((v[k] & ~m) | (set & m));
    }
  }
}

inline uint8_t read_pixel(const Planes& pl, const GraphState& s, int x, int y) {
  const uint32_t off = pixel_offset(s, x, y);
  const int sh = 7 - (x & 7);
  uint8_t c = 0;
  for (int k = 0; k < 4; ++k) c |= static_cast<uint8_t>(((pl.p[k][off] >> sh) & 1) << k);
  return c;
}

// Fills bytes [first, last] of one line with the pattern byte `pat` in colour `c` (clear
// bits take colour 0), keeping the pixels outside `lmask` / `rmask` in the end bytes.
void fill_span_bytes(const Planes& pl, uint32_t line_off, int first, int last, uint8_t lmask,
                     uint8_t rmask, uint8_t pat, uint8_t c);

}  // namespace pc::gfx
