#include "machine/video_card.h"

#include "planar.h"

#include <cstring>
#include <new>

namespace pc {

namespace {

// Geometry of every BIOS mode the card knows. Text mode is rendered as 80 x 25 cells of the
// 8x16 font; its planes are unused.
constexpr ModeInfo kModes[] = {
    {0x03, true, 640, 400, 160, 4096, 8},  {0x0D, false, 320, 200, 40, 8192, 8},
    {0x0E, false, 640, 200, 80, 16384, 4}, {0x10, false, 640, 350, 80, 32768, 2},
    {0x12, false, 640, 480, 80, 65536, 1},
};

constexpr uint16_t kBlankCell = 0x0720;  // a space in light grey on black
constexpr uint8_t kTextAttr = 0x07;

// The DAC after a mode set. The registers above 63 have no EGA meaning; they repeat the EGA
// colours so that a program pointing the palette there still sees something fixed.
constexpr std::array<std::array<uint8_t, 3>, 256> default_dac() {
  std::array<std::array<uint8_t, 3>, 256> dac{};
  for (int i = 0; i < 256; ++i) dac[i] = ega_color_levels(static_cast<uint8_t>(i & 63));
  return dac;
}
constexpr std::array<std::array<uint8_t, 3>, 256> kDefaultDac = default_dac();

uint8_t level_to_8bit(uint8_t level) {
  // Adding 31 rounds to the nearest value: 42 gives (10710 + 31) / 63 = 170, and 63 gives 255.
  return static_cast<uint8_t>(((level & 63) * 255 + 31) / 63);
}

}  // namespace

// Entry 6 is 20, red at 2/3 with green at 1/3, which shows brown rather than dark yellow. Entries
// 8 to 15 have all three 1/3 bits set, which makes them the bright colours.
const uint8_t kStandardPalette[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

// The result points into a static table, so it stays valid for the whole run and mode_ can keep
// it.
const ModeInfo* find_mode(uint8_t bios_mode) {
  for (const ModeInfo& m : kModes) {
    if (m.bios_mode == bios_mode) return &m;
  }
  return nullptr;
}

VideoCard::VideoCard()
    : mode_(&kModes[0]), planes_(static_cast<uint8_t*>(std::calloc(4, kPlaneBytes))) {
  // The planes come zeroed and planes_written_ is still false, so the mode set below asks for no
  // clear.
  if (planes_ == nullptr) throw std::bad_alloc();
  set_mode(0x03);
}

void VideoCard::clear_planes() const {
  std::memset(planes_.get(), 0, 4 * kPlaneBytes);
  clear_pending_ = false;
}

bool VideoCard::set_mode(uint8_t bios_mode) {
  const ModeInfo* m = find_mode(bios_mode);
  if (m == nullptr) return false;
  mode_ = m;
  start_ = 0;
  if (planes_written_) {
    // Stays set through further mode sets until the planes are used. After drawing, setting 0x03
    // and then 0x0D skips this block the second time, yet the clear is still owed.
    clear_pending_ = true;
    planes_written_ = false;
  }
  text_.fill(kBlankCell);
  cursor_col = 0;
  cursor_row = 0;
  // The standard palette fills only registers 0 to 15, so the border in 16 and the rest have to be
  // reset here.
  attr_.fill(0);
  for (int i = 0; i < 16; ++i) attr_[i] = kStandardPalette[i];
  dac_ = kDefaultDac;
  return true;
}

void VideoCard::set_start(uint32_t byte_offset) {
  // The mask works as a wrap because kPlaneBytes is a power of two: 65616 becomes 80.
  start_ = byte_offset & (kPlaneBytes - 1);
}

void VideoCard::set_palette(int reg, uint8_t value) {
  attr_[reg & 31] = value & 63;
}

void VideoCard::set_dac(int reg, uint8_t r, uint8_t g, uint8_t b) {
  dac_[reg & 255] = {static_cast<uint8_t>(r & 63), static_cast<uint8_t>(g & 63),
                     static_cast<uint8_t>(b & 63)};
}

void VideoCard::put_pixel(uint32_t base, int bytes_per_line, int x, int y, uint8_t color) {
  const uint32_t off = (base + static_cast<uint32_t>(y) * static_cast<uint32_t>(bytes_per_line) +
                        (static_cast<uint32_t>(x) >> 3)) &
                       (kPlaneBytes - 1);
  const uint8_t mask = static_cast<uint8_t>(0x80 >> (x & 7));
  for (int p = 0; p < 4; ++p) {
    if (color & (1 << p)) {
      plane(p)[off] |= mask;
    } else {
      // Planes whose colour bit is 0 are cleared, so the new colour replaces the old one instead
      // of mixing with it.
      plane(p)[off] &= static_cast<uint8_t>(~mask);
    }
  }
}

uint8_t VideoCard::get_pixel(uint32_t base, int bytes_per_line, int x, int y) const {
  const uint32_t off = (base + static_cast<uint32_t>(y) * static_cast<uint32_t>(bytes_per_line) +
                        (static_cast<uint32_t>(x) >> 3)) &
                       (kPlaneBytes - 1);
  const int shift = 7 - (x & 7);
  uint8_t c = 0;
  // Plane p supplies bit p of the colour. This is the const plane(), which carries out a pending
  // clear but does not mark the planes as written.
  for (int p = 0; p < 4; ++p) c |= static_cast<uint8_t>(((plane(p)[off] >> shift) & 1) << p);
  return c;
}

void VideoCard::text_put(char c) {
  auto scroll_if_needed = [this] {
    if (cursor_row < kTextRows) return;
    std::memmove(text_.data(), text_.data() + kTextCols,
                 sizeof(uint16_t) * kTextCols * (kTextRows - 1));
    for (int i = 0; i < kTextCols; ++i) text_[kTextCols * (kTextRows - 1) + i] = kBlankCell;
    cursor_row = kTextRows - 1;
  };
  // The cursor fields are public and may hold anything; a position off the screen would put the
  // write below outside text_.
  if (cursor_col < 0 || cursor_col >= kTextCols) cursor_col = 0;
  if (cursor_row < 0 || cursor_row >= kTextRows) cursor_row = 0;
  switch (c) {
    case '\r':
      cursor_col = 0;
      return;
    case '\n':
      // The column is kept, so a new line from the left edge needs '\r' as well.
      ++cursor_row;
      scroll_if_needed();
      return;
    case '\b':
      // Moves back without erasing the cell, and stops at the left edge.
      if (cursor_col > 0) --cursor_col;
      return;
    case '\a':
      return;
    default:
      break;
  }
  text_[cursor_row * kTextCols + cursor_col] =
      static_cast<uint16_t>((kTextAttr << 8) | static_cast<uint8_t>(c));
  // The wrap comes right after column 79 is filled, so a character in the last cell of the bottom
  // row scrolls the screen at once.
  if (++cursor_col >= kTextCols) {
    cursor_col = 0;
    ++cursor_row;
    scroll_if_needed();
  }
}

namespace {

using planar::combine;

// A graphics mode's line is as wide as its bytes, so lines that follow one another in video
// memory follow one another on the screen too.
constexpr bool lines_are_their_bytes() {
  for (const ModeInfo& m : kModes) {
    if (!m.text && m.width != 8 * m.bytes_per_line) return false;
  }
  return true;
}
static_assert(lines_are_their_bytes(), "a run of lines is converted in one piece");

// Visits the shown page: `rows(y, lines, planes)` for each run of graphics lines from line y
// that lie whole and one after another in video memory (all of them, unless the page runs
// past the end of memory), `sink(y, group, px)` for every 8-pixel group of any other line.
// A run is converted in one piece: the vector loops then start and finish once a run, not
// once a line.
template <typename Rows, typename Sink>
void scan_groups(const ModeInfo& m, uint32_t start, const uint8_t* planes, const uint16_t* text,
                 Rows&& rows, Sink&& sink) {
  if (m.text) {
    for (int y = 0; y < m.height; ++y) {
      const int row = y / 16;
      const int line = y % 16;
      for (int col = 0; col < VideoCard::kTextCols; ++col) {
        const uint16_t cell = text[row * VideoCard::kTextCols + col];
        const uint8_t glyph = kFont8x16[cell & 0xFF][line];
        const uint8_t attr = static_cast<uint8_t>(cell >> 8);
        const uint64_t fg = 0x0101010101010101ull * (attr & 15);
        const uint64_t bg = 0x0101010101010101ull * ((attr >> 4) & 7);
        const uint64_t on = planar::kSpread.v[glyph] * 0xFF;
        sink(y, col, (fg & on) | (bg & ~on));
      }
    }
    return;
  }
  const uint8_t* p0 = planes;
  const uint8_t* p1 = planes + VideoCard::kPlaneBytes;
  const uint8_t* p2 = planes + 2 * VideoCard::kPlaneBytes;
  const uint8_t* p3 = planes + 3 * VideoCard::kPlaneBytes;
  constexpr uint32_t kMask = VideoCard::kPlaneBytes - 1;
  const uint32_t bpl = static_cast<uint32_t>(m.bytes_per_line);
  for (int y = 0; y < m.height;) {
    const uint32_t line = (start + static_cast<uint32_t>(y) * bpl) & kMask;
    if (line + bpl <= VideoCard::kPlaneBytes) {
      const int whole = static_cast<int>((VideoCard::kPlaneBytes - line) / bpl);
      const int lines = whole < m.height - y ? whole : m.height - y;
      const uint8_t* const at[4] = {p0 + line, p1 + line, p2 + line, p3 + line};
      rows(y, lines, at);
      y += lines;
    } else {
      // A line that runs past the end of video memory continues at its start.
      for (uint32_t bx = 0; bx < bpl; ++bx) {
        const uint32_t off = (line + bx) & kMask;
        sink(y, static_cast<int>(bx), combine(p0[off], p1[off], p2[off], p3[off]));
      }
      ++y;
    }
  }
}

}  // namespace

void planes_to_indices(const uint8_t* const planes[4], size_t bytes, uint8_t* out) {
  planar::to_indices(planes, bytes, out);
}

void VideoCard::scanout_indices(uint8_t* out) const {
  const size_t w = static_cast<size_t>(mode_->width);
  const size_t bpl = static_cast<size_t>(mode_->bytes_per_line);
  if (!mode_->text) settle();  // text mode shows no plane
  scan_groups(
      *mode_, start_, planes_.get(), text_.data(),
      [out, w, bpl](int y, int lines, const uint8_t* const at[4]) {
        planar::to_indices(at, static_cast<size_t>(lines) * bpl, out + static_cast<size_t>(y) * w);
      },
      [out, w](int y, int group, uint64_t px) {
        // Little-endian byte order puts the leftmost pixel first.
        std::memcpy(out + static_cast<size_t>(y) * w + static_cast<size_t>(group) * 8, &px, 8);
      });
}

void VideoCard::palette_rgb(uint8_t out[16][3]) const {
  for (int i = 0; i < 16; ++i) {
    const auto& d = dac_[attr_[i] & 63];
    for (int c = 0; c < 3; ++c) out[i][c] = level_to_8bit(d[c]);
  }
}

void VideoCard::scanout_argb(uint32_t* out) const {
  scanout_colours(out, false);
}

void VideoCard::scanout_rgba(uint8_t* out) const {
  // The same conversion with red and blue trading places gives the bytes in R, G, B, A order.
  scanout_colours(reinterpret_cast<uint32_t*>(out), true);
}

void VideoCard::scanout_colours(uint32_t* out, bool rgba) const {
  uint8_t rgb[16][3];
  palette_rgb(rgb);
  uint32_t argb[16];
  const int red = rgba ? 0 : 16, blue = rgba ? 16 : 0;
  for (int i = 0; i < 16; ++i) {
    argb[i] = 0xFF000000u | (uint32_t{rgb[i][0]} << red) | (uint32_t{rgb[i][1]} << 8) |
              (uint32_t{rgb[i][2]} << blue);
  }
  const planar::ArgbTable table = planar::make_argb_table(argb);
  const uint64_t* pair = table.pair;
  const size_t w = static_cast<size_t>(mode_->width);
  const size_t bpl = static_cast<size_t>(mode_->bytes_per_line);
  if (!mode_->text) settle();  // text mode shows no plane
  scan_groups(
      *mode_, start_, planes_.get(), text_.data(),
      [out, w, bpl, &table](int y, int lines, const uint8_t* const at[4]) {
        planar::to_argb(at, static_cast<size_t>(lines) * bpl, table,
                        out + static_cast<size_t>(y) * w);
      },
      [out, w, pair](int y, int group, uint64_t px) {
        const uint64_t nibbles = px | (px >> 4);  // even bytes now hold a pixel pair each
        uint64_t quad[4] = {pair[nibbles & 0xFF], pair[(nibbles >> 16) & 0xFF],
                            pair[(nibbles >> 32) & 0xFF], pair[(nibbles >> 48) & 0xFF]};
        std::memcpy(out + static_cast<size_t>(y) * w + static_cast<size_t>(group) * 8, quad, 32);
      });
}

}  // namespace pc
