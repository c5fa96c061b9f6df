// The graphics library: opening and closing graphics, its settings, the palette calls and
// single pixels. Drawing lives in graphics_line.cpp, graphics_fill.cpp, graphics_text.cpp
// and graphics_image.cpp.

#include <cstring>

#include "graphics/graphics.h"
#include "graphics_state.h"

namespace pc::gfx {

// Colour numbers above 15 (the blocks hand the fill 16 to 46) cycle through the fourteen
// colours other than 0 (the text) and 10 (the blocks' background), in an order chosen so that
// each differs clearly from the background and from the blocks beside and below it, both in
// the standard palette and in the green ramp:
//
//   colour  16 17 18 19 20 21 22 23 24 25 26 27 28 29 | 30 31 ...
//   shown    6  3  9 12 11 15 14 13  2  4  1  7  8  5 |  6  3 ...
//
// Negative numbers keep their low four bits, as the card would.
constexpr uint8_t kHighColors[14] = {6, 3, 9, 12, 11, 15, 14, 13, 2, 4, 1, 7, 8, 5};

uint8_t map_color(int color) {
  if (color >= 0 && color <= 15) return static_cast<uint8_t>(color);
  if (color > 15) return kHighColors[(color - 16) % 14];
  return static_cast<uint8_t>(color & 15);
}

// The predefined fill styles as 8x8 cells, one byte per row from the top, the high bit the
// leftmost pixel; empty is a cell with no bit set, so it paints colour 0.
constexpr uint8_t kPatterns[12][8] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // 0 empty: background
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // 1 solid
    {0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // 2 horizontal lines
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // 3 thin rising diagonals
    {0x03, 0x06, 0x0C, 0x18, 0x30, 0x60, 0xC0, 0x81},  // 4 thick rising diagonals
    {0xC0, 0x60, 0x30, 0x18, 0x0C, 0x06, 0x03, 0x81},  // 5 thick falling diagonals
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // 6 thin falling diagonals
    {0xFF, 0x80, 0x80, 0x80, 0xFF, 0x08, 0x08, 0x08},  // 7 brick grid
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // 8 diagonal cross
    {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33},  // 9 interleaved pairs
    {0x80, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00},  // 10 sparse dots
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},  // 11 close dots
};

const uint8_t* fill_pattern(int style) {
  if (style == graphics::USER_FILL) return state().user_pattern;
  if (style >= 0 && style < 12) return kPatterns[style];
  return nullptr;
}

namespace {

struct ModeChoice {
  uint8_t bios_mode = 0;
  int width = 0;
  int height = 0;
};

// Driver and mode to the BIOS mode and the library's own screen; false for a pair the card
// cannot show.
bool choose_mode(int driver, int mode, ModeChoice* out) {
  if (driver == graphics::VGA) {
    if (mode == graphics::VGALO)
      *out = {0x0E, 640, 200};
    else if (mode == 1)
      *out = {0x10, 640, 350};
    else if (mode == graphics::VGAHI)
      *out = {0x12, 640, 480};
    else
      return false;
    return true;
  }
  if (driver == graphics::EGA) {
    if (mode == 0)
      *out = {0x0E, 640, 200};
    else if (mode == graphics::EGAHI)
      *out = {0x10, 640, 350};
    else
      return false;
    return true;
  }
  return false;
}

constexpr int kErrNotDetected = -2;
constexpr int kErrInvalidMode = -10;
constexpr int kErrBadParam = -11;

}  // namespace

}  // namespace pc::gfx

namespace graphics {

using pc::gfx::GraphState;
using pc::gfx::state;

void initgraph(int16_t* driver, int16_t* mode, const char* path) {
  (void)path;  // the screen driver is built in
  pc::Machine& m = pc::gfx::begin_call();
  int d = driver ? *driver : VGA;
  int md = mode ? *mode : VGAHI;
  if (d == 0) {  // detect: the card is a VGA
    d = VGA;
    md = VGAHI;
  }
  GraphState& s = state();
  pc::gfx::ModeChoice choice;
  if (d != VGA && d != EGA) {
    s.result = pc::gfx::kErrNotDetected;
    return;
  }
  if (!pc::gfx::choose_mode(d, md, &choice)) {
    s.result = pc::gfx::kErrInvalidMode;
    return;
  }
  if (driver) *driver = static_cast<int16_t>(d);
  if (mode) *mode = static_cast<int16_t>(md);

  GraphState fresh;  // every default in one go
  fresh.open = true;
  fresh.driver = d;
  fresh.mode = md;
  fresh.bios_mode = choice.bios_mode;
  fresh.width = choice.width;
  fresh.height = choice.height;
  fresh.bytes_per_line = choice.width / 8;
  fresh.base = 0;
  fresh.aspect = choice.height / 480.0;
  pc::gfx::settle_lines(fresh);
  s = fresh;
  m.set_mode(choice.bios_mode);  // clears the planes and loads the palette
}

void closegraph() {
  pc::Machine& m = pc::gfx::begin_call();
  GraphState& s = state();
  if (!s.open) return;
  s.open = false;
  m.set_mode(0x03);
}

int graphresult() {
  GraphState& s = state();
  const int r = s.result;
  s.result = 0;
  return r;
}

int getmaxx() {
  return state().open ? state().width - 1 : -1;
}
int getmaxy() {
  return state().open ? state().height - 1 : -1;
}

void setcolor(int color) {
  GraphState& s = state();
  if (!s.open) return;
  s.color = pc::gfx::map_color(color);
  pc::gfx::settle_lines(s);
}

int getcolor() {
  return state().color;
}

void setbkcolor(int color) {
  pc::Machine& m = pc::gfx::begin_call();
  GraphState& s = state();
  if (!s.open) return;
  s.bkcolor = pc::gfx::map_color(color);
  m.set_palette(0, pc::kStandardPalette[s.bkcolor]);
}

void setpalette(int index, int egacolor) {
  pc::Machine& m = pc::gfx::begin_call();
  GraphState& s = state();
  if (!s.open) return;
  if (index < 0 || index > 15) {
    s.result = pc::gfx::kErrBadParam;
    return;
  }
  if (m.palette_write_held(index)) return;
  m.set_palette(index, static_cast<uint8_t>(egacolor & 63));
}

void setlinestyle(int style, unsigned pattern, int thickness) {
  GraphState& s = state();
  if (!s.open) return;
  // Solid; dotted (every other pixel); centre (long dash, short dash); dashed (four on, four
  // off). Bit 15 is the first pixel of a line.
  static constexpr uint16_t kStyles[4] = {0xFFFF, 0xAAAA, 0xFE38, 0xF0F0};
  if (style >= 0 && style <= 3) {
    s.line_style = static_cast<pc::gfx::LineStyle>(style);
    s.line_pattern = kStyles[style];
  } else if (style == 4) {
    s.line_style = pc::gfx::LineStyle::kUser;
    s.line_pattern = static_cast<uint16_t>(pattern);
  } else {
    s.result = pc::gfx::kErrBadParam;
    return;
  }
  s.thickness = thickness == THICK_WIDTH ? 3 : 1;
  pc::gfx::settle_lines(s);
}

void setwritemode(int mode) {
  GraphState& s = state();
  if (!s.open) return;
  s.write_mode = mode == XOR_PUT ? XOR_PUT : COPY_PUT;
  pc::gfx::settle_lines(s);
}

void setfillstyle(int pattern, int color) {
  GraphState& s = state();
  if (!s.open) return;
  if (pattern < 0 || pattern > USER_FILL) {
    s.result = pc::gfx::kErrBadParam;
    return;
  }
  s.fill_style = pattern;
  s.fill_color = pc::gfx::map_color(color);
}

void setfillpattern(const char* pattern8, int color) {
  GraphState& s = state();
  if (!s.open || pattern8 == nullptr) return;
  std::memcpy(s.user_pattern, pattern8, 8);
  s.fill_style = USER_FILL;
  s.fill_color = pc::gfx::map_color(color);
}

void settextstyle(int font, int direction, int size) {
  GraphState& s = state();
  if (!s.open) return;
  s.text_font = font;  // only the 8x8 bitmap font is built in
  s.text_dir = direction == 1 ? 1 : 0;
  s.text_size = size < 1 ? 1 : (size > 10 ? 10 : size);
}

void putpixel(int x, int y, int color) {
  pc::Machine& m = pc::gfx::begin_call();
  GraphState& s = state();
  if (!s.open || !pc::gfx::on_screen(s, x, y)) return;
  std::lock_guard<std::mutex> hold(m.video.lock());
  pc::gfx::plot(pc::gfx::planes(m), s, x, y, pc::gfx::map_color(color), false);
}

unsigned getpixel(int x, int y) {
  pc::Machine& m = pc::gfx::begin_call();
  GraphState& s = state();
  if (!s.open || !pc::gfx::on_screen(s, x, y)) return 0;
  std::lock_guard<std::mutex> hold(m.video.lock());
  return pc::gfx::read_pixel(pc::gfx::planes(m), s, x, y);
}

void moveto(int x, int y) {
  GraphState& s = state();
  if (!s.open) return;
  s.cur_x = x;
  s.cur_y = y;
}

}  // namespace graphics
