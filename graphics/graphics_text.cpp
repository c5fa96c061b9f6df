// Text of the graphics library: the 8x8 bitmap font, scaled by whole pixels. Only the glyph
// pixels are drawn, so text stands over whatever lies beneath.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "dos/dos.h"
#include "graphics_state.h"

namespace pc::gfx {
namespace {

// One size x size block, clipped; the caller holds the lock.
void block(const Planes& pl, const GraphState& s, int64_t x, int64_t y, int size, uint8_t c) {
  const int64_t x0 = std::max<int64_t>(x, 0), x1 = std::min<int64_t>(x + size - 1, s.width - 1);
  const int64_t y0 = std::max<int64_t>(y, 0), y1 = std::min<int64_t>(y + size - 1, s.height - 1);
  for (int64_t py = y0; py <= y1; ++py)
    for (int64_t px = x0; px <= x1; ++px)
      plot(pl, s, static_cast<int>(px), static_cast<int>(py), c, false);
}

// Horizontal text has each glyph upright, left to right from (x, y). Vertical text is turned
// a quarter anticlockwise and reads upwards; the whole string's box still has its upper-left
// corner at (x, y), so the first character is the lowest.
void draw_text(const Planes& pl, const GraphState& s, int x, int y, const char* text) {
  const int n = s.text_size;
  const int64_t cell = 8 * n;
  const int64_t len = static_cast<int64_t>(std::strlen(text));
  for (int64_t i = 0; i < len; ++i) {
    const int64_t cx = s.text_dir == 0 ? x + i * cell : x;
    const int64_t cy = s.text_dir == 0 ? y : y + (len - 1 - i) * cell;
    if (cx >= s.width || cy >= s.height || cx + cell <= 0 || cy + cell <= 0) continue;
    const uint8_t* glyph = pc::kFont8x8[static_cast<uint8_t>(text[i])];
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

namespace graphics {

using pc::gfx::GraphState;
using pc::gfx::state;

void outtextxy(int x, int y, const char* text) {
  pc::Machine& m = pc::gfx::begin_call();
  GraphState& s = state();
  if (!s.open || text == nullptr) return;
  pc::gfx::draw_and_report(m, [&](const pc::gfx::Planes& pl) {
    pc::gfx::draw_text(pl, s, x, y, text);
    return *text != '\0';
  });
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

}  // namespace graphics
