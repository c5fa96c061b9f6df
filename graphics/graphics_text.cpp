// Text of the graphics library: the 8x8 bitmap font, scaled by whole pixels. Only the glyph
// pixels are drawn, so text stands over whatever lies beneath.

#include <algorithm>
#include <cstdint>
#include <cstring>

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

// One glyph row of upright text, each bit `n` pixels wide, on the lines [y0, y1] (on the
// screen): the row's pixels are gathered into byte masks once and each line takes them a
// byte at a time, as plotting them one by one would leave them.
void glyph_row(const Planes& pl, const GraphState& s, int64_t x, int64_t y0, int64_t y1,
               uint8_t bits, int n, uint8_t c) {
  const int64_t left = std::max<int64_t>(x, 0);
  const int64_t right = std::min<int64_t>(x + 8 * n - 1, s.width - 1);
  if (left > right) return;
  const int64_t first = left >> 3;
  uint8_t masks[16] = {};  // a row is at most 80 pixels: 11 bytes
  for (int gx = 0; gx < 8; ++gx) {
    if (!(bits & (0x80 >> gx))) continue;
    const int64_t from = std::max<int64_t>(x + gx * n, left);
    const int64_t to = std::min<int64_t>(x + gx * n + n - 1, right);
    for (int64_t px = from; px <= to; ++px) masks[(px >> 3) - first] |= 0x80u >> (px & 7);
  }
  const int bytes = static_cast<int>((right >> 3) - first + 1);
  for (int64_t py = y0; py <= y1; ++py) {
    for (int b = 0; b < bytes; ++b) {
      const uint8_t m = masks[b];
      if (m == 0) continue;
      const uint32_t off = pixel_offset(s, static_cast<int>((first + b) * 8), static_cast<int>(py));
      for (int k = 0; k < 4; ++k) {
        const uint8_t set = static_cast<uint8_t>(-((c >> k) & 1));
        pl.p[k][off] = static_cast<uint8_t>((pl.p[k][off] & ~m) | (set & m));
      }
    }
  }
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
      if (s.text_dir == 0) {
        const int64_t y0 = std::max<int64_t>(cy + gy * n, 0);
        const int64_t y1 = std::min<int64_t>(cy + gy * n + n - 1, s.height - 1);
        if (y0 <= y1) glyph_row(pl, s, cx, y0, y1, bits, n, s.color);
        continue;
      }
      for (int gx = 0; gx < 8; ++gx) {
        if (bits & (0x80 >> gx)) block(pl, s, cx + gy * n, cy + (7 - gx) * n, n, s.color);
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
  if (*text == '\0') return;
  const int64_t along = static_cast<int64_t>(std::strlen(text)) * 8 * s.text_size - 1;
  const int64_t across = 8 * int64_t{s.text_size} - 1;
  const bool upright = s.text_dir == 0;
  // A text placed near the ends of int reaches past them: its box is held to what int holds.
  const auto end = [](int from, int64_t extent) {
    return static_cast<int>(std::clamp<int64_t>(from + extent, INT32_MIN, INT32_MAX));
  };
  m.screen_text.drew(x, y, end(x, upright ? along : across), end(y, upright ? across : along),
                     text);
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
