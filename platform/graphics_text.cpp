// Text of the graphics library: the 8x8 bitmap font, scaled by whole pixels. Only the glyph
// pixels are drawn, so text stands over whatever lies beneath.

#include <cstring>

#include "platform/dos.h"
#include "platform/graphics_state.h"

namespace pc::gfx {
namespace {

// One size x size block, clipped; the caller holds the lock.
void block(const Planes& pl, const GraphState& s, int x, int y, int size, uint8_t c) {
  for (int dy = 0; dy < size; ++dy)
    for (int dx = 0; dx < size; ++dx)
      if (on_screen(s, x + dx, y + dy)) plot(pl, s, x + dx, y + dy, c, false);
}

// Horizontal text has each glyph upright, left to right from (x, y). Vertical text is turned
// a quarter anticlockwise and reads upwards; the whole string's box still has its upper-left
// corner at (x, y), so the first character is the lowest.
void draw_text(const Planes& pl, const GraphState& s, int x, int y, const char* text) {
  const int n = s.text_size;
  const int cell = 8 * n;
  const int len = static_cast<int>(std::strlen(text));
  for (int i = 0; i < len; ++i) {
    const uint8_t* glyph = pc::kFont8x8[static_cast<uint8_t>(text[i])];
    const int cx = s.text_dir == 0 ? x + i * cell : x;
    const int cy = s.text_dir == 0 ? y : y + (len - 1 - i) * cell;
    for (int gy = 0; gy < 8; ++gy) {
      const uint8_t bits = glyph[gy];
      if (bits == 0) continue;
      for (int gx = 0; gx < 8; ++gx) {
        if (!(bits & (0x80 >> gx))) continue;
        if (s.text_dir == 0)
          block(pl, s, cx + gx * n, cy + gy * n, n, s.color);
        else
          block(pl, s, cx + gy * n, cy + (7 - gx) * n, n, s.color);
      }
    }
  }
}

}  // namespace
}  // namespace pc::gfx

namespace dos {

using pc::gfx::GraphState;
using pc::gfx::state;

void outtextxy(int x, int y, const char* text) {
  pc::Machine& m = pc::gfx::begin_call();
  GraphState& s = state();
  if (!s.open || text == nullptr) return;
  {
    std::lock_guard<std::mutex> hold(m.video.lock());
    pc::gfx::draw_text(pc::gfx::planes(m), s, x, y, text);
  }
  pc::gfx::report_work(m, static_cast<uint32_t>(std::strlen(text)));
}

// Both measure the string as if horizontal, whatever the direction.
int textwidth(const char* text) {
  if (text == nullptr) return 0;
  return static_cast<int>(std::strlen(text)) * 8 * state().text_size;
}

int textheight(const char* text) {
  (void)text;
  return 8 * state().text_size;
}

}  // namespace dos
