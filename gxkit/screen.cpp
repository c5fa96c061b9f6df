// The screen side of the kit: the selected display type, mode and page changes, copies of
// virtual pictures and of page blocks to the card, and the palette load.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "gxkit/gxkit.h"
#include "kit_internal.h"
#include "machine/cpu_features.h"
#include "machine/machine.h"

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace gx {

namespace {

constexpr uint8_t kTextMode = 0x03;
constexpr uint32_t kPlaneBytes = pc::VideoCard::kPlaneBytes;

// The selected display type and page belong to the machine: a reset forgets them.
struct Selection {
  int16_t display = -1;
  int16_t page = 0;
};

Selection& selection() {
  return pc::machine().layers.get<Selection>();
}

// The selected type, when the card is in its mode and its pixels are planar bits.
int16_t usable_type(const DisplayType** out) {
  const DisplayType* t = display_type(selection().display);
  if (t == nullptr) return gxERR_RANGE;
  if (t->bios_mode < 0 || pc::machine().video.mode().bios_mode != t->bios_mode) {
    return gxERR_MODE;
  }
  *out = t;
  return gxSUCCESS;
}

bool page_ok(const DisplayType& t, int16_t page) {
  return page >= 0 && page < t.pages;
}

// A line of the screen inside its plane, or null when a layout would put it past the
// plane's 64 KiB.
uint8_t* screen_line(int plane, const DisplayType& t, int16_t page, uint32_t y) {
  const uint32_t offset = static_cast<uint32_t>(page) * t.page_bytes + y * t.bytes_per_line;
  if (offset + static_cast<uint32_t>(t.bytes_per_line) > kPlaneBytes) return nullptr;
  return pc::machine().video.plane(plane) + offset;
}

// Copies `n` bytes in 16-byte moves, without the call a memcpy of a plane line would cost.
inline void copy_bytes(uint8_t* dst, const uint8_t* src, uint32_t n) {
  uint32_t i = 0;
  for (; i + 16 <= n; i += 16) std::memcpy(dst + i, src + i, 16);
  for (; i < n; ++i) dst[i] = src[i];
}

// Lines of a block: the distance from one line to the next on each side, and how many.
struct Span {
  size_t src_step;
  size_t dst_step;
  uint32_t rows;
};

#if defined(__x86_64__)
// Rows of 32 bytes or more in 32-byte moves, the last move of a row overlapping the one
// before: a full-screen line is two and a half of them. The two sides never overlap.
__attribute__((target("avx2"))) void copy_wide_rows_avx2(const uint8_t* from, uint8_t* to,
                                                         uint32_t n, const Span& span) {
  for (uint32_t row = span.rows; row != 0; --row, from += span.src_step, to += span.dst_step) {
    uint32_t i = 0;
    for (; i + 32 <= n; i += 32) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i),
                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + i)));
    }
    if (i < n) {
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + n - 32),
                          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + n - 32)));
    }
  }
}

const bool kWideRowsAvx2 = pc::cpu_has_avx2();
#elif defined(__wasm_simd128__)
// The page's form: rows of 16 bytes or more in 16-byte moves, the last overlapping.
void copy_wide_rows_simd128(const uint8_t* from, uint8_t* to, uint32_t n, const Span& span) {
  for (uint32_t row = span.rows; row != 0; --row, from += span.src_step, to += span.dst_step) {
    uint32_t i = 0;
    for (; i + 16 <= n; i += 16) wasm_v128_store(to + i, wasm_v128_load(from + i));
    if (i < n) wasm_v128_store(to + n - 16, wasm_v128_load(from + n - 16));
  }
}
#endif

// Rows of `n` whole bytes, `n` known when the compiler sees it: a cell of the effects is one
// or a few bytes wide, too narrow to pay for a call.
template <uint32_t N>
void copy_rows(const uint8_t* from, uint8_t* to, uint32_t n, const Span& span) {
  const size_t src_step = span.src_step, dst_step = span.dst_step;
  for (uint32_t row = span.rows; row != 0; --row, from += src_step, to += dst_step) {
    if constexpr (N != 0) {
      std::memcpy(to, from, N);
    } else {
      copy_bytes(to, from, n);
    }
  }
}

// Copies `w` pixels of 1-bit plane lines from pixel `sx` of `from` to pixel `dx` of `to`, a
// line of the span at a time.
void copy_block(const uint8_t* from, uint32_t sx, uint8_t* to, uint32_t dx, uint32_t w,
                const Span& span) {
  if ((sx & 7) == (dx & 7)) {
    if ((sx & 7) != 0 || (w & 7) != 0) {
      for (uint32_t row = 0; row < span.rows; ++row, from += span.src_step, to += span.dst_step)
        detail::copy_bits_in_phase(from + sx / 8, to + dx / 8, sx & 7, w);
      return;
    }
    // Whole bytes on both sides: each plane line is a plain copy.
    from += sx / 8;
    to += dx / 8;
    switch (w / 8) {
      case 1:
        return copy_rows<1>(from, to, 1, span);
      case 2:
        return copy_rows<2>(from, to, 2, span);
      case 4:
        return copy_rows<4>(from, to, 4, span);
      case 8:
        return copy_rows<8>(from, to, 8, span);
      default:
#if defined(__x86_64__)
        if (w / 8 >= 32 && kWideRowsAvx2) return copy_wide_rows_avx2(from, to, w / 8, span);
#elif defined(__wasm_simd128__)
        if (w / 8 >= 16) return copy_wide_rows_simd128(from, to, w / 8, span);
#endif
        return copy_rows<0>(from, to, w / 8, span);
    }
  }
  for (uint32_t row = 0; row < span.rows; ++row, from += span.src_step, to += span.dst_step)
    detail::copy_bits(from, sx, to, dx, w);
}

// A copy to the screen is one piece of drawing, however large.
void drew() {
  pc::Machine& m = pc::machine();
  m.drew();
}

}  // namespace

int16_t GXSETDISPLAY(int16_t t) {
  if (display_type(t) == nullptr) return gxERR_TYPE;
  selection().display = t;
  return gxSUCCESS;
}

int16_t GXGETDISPLAY() {
  return selection().display;
}

int16_t GXGETPAGE() {
  return selection().page;
}

int16_t GXSETMODE(int16_t on) {
  pc::Machine& m = pc::machine();
  m.service();
  if (on == 0) {
    selection().page = 0;
    return m.set_mode(kTextMode) ? gxSUCCESS : gxERR_MODE;
  }
  if (on != 1) return gxERR_MODE;
  const DisplayType* t = display_type(selection().display);
  if (t == nullptr) return gxERR_RANGE;
  if (t->bios_mode < 0) return gxERR_MODE;
  selection().page = 0;
  if (m.video.mode().bios_mode == t->bios_mode) return gxSUCCESS;
  return m.set_mode(static_cast<uint8_t>(t->bios_mode)) ? gxSUCCESS : gxERR_MODE;
}

int16_t GXSETPAGE(int16_t page) {
  pc::Machine& m = pc::machine();
  m.service();
  const DisplayType* t = display_type(selection().display);
  if (t == nullptr) return gxERR_RANGE;
  if (!page_ok(*t, page)) return gxERR_PAGE;
  const DisplayType* shown = nullptr;
  const int16_t r = usable_type(&shown);
  if (r < 0) return r;
  m.set_display_start(static_cast<uint32_t>(page) * t->page_bytes);
  selection().page = page;
  return gxSUCCESS;
}

namespace detail {

int16_t check_virtual_display(const GXHEADER* vh, int16_t page, const DisplayType** type) {
  if (display_type(selection().display) == nullptr) return gxERR_RANGE;
  if (check_virtual(vh) < 0) return gxERR_NOTVIRTUAL;
  const DisplayType* t = nullptr;
  if (const int16_t r = usable_type(&t); r < 0) return r;
  if (vh->bitpx != t->bitpx || t->bitpx != 1) return gxERR_TYPE;
  if (!page_ok(*t, page)) return gxERR_PAGE;
  *type = t;
  return gxSUCCESS;
}

ScreenCopy plan_virtual_display(GXHEADER* vh, int16_t vx, int16_t vy, int16_t x1, int16_t y1,
                                int16_t x2, int16_t y2, int16_t page) {
  ScreenCopy c;
  const DisplayType* t = nullptr;
  if (const int16_t r = check_virtual_display(vh, page, &t); r != gxSUCCESS) return {r};
  const uint32_t sx1 = static_cast<uint16_t>(x1), sy1 = static_cast<uint16_t>(y1);
  const uint32_t width = static_cast<uint32_t>(t->width);
  const uint32_t height = static_cast<uint32_t>(t->height);
  if (sx1 >= width || sy1 >= height) return {gxERR_POSITION};
  const uint32_t sx2 = std::min<uint32_t>(static_cast<uint16_t>(x2), width - 1);
  const uint32_t sy2 = std::min<uint32_t>(static_cast<uint16_t>(y2), height - 1);
  const uint32_t px = static_cast<uint16_t>(vx), py = static_cast<uint16_t>(vy);
  if (sx2 < sx1 || sy2 < sy1 || px > vh->x2 || py > vh->y2) return {gxSUCCESS};
  c.vh = vh;
  c.type = t;
  c.page = page;
  c.px = px;
  c.py = py;
  c.x = sx1;
  c.y = sy1;
  c.w = std::min(sx2 - sx1 + 1, vh->x2 - px + 1);
  c.h = std::min(sy2 - sy1 + 1, vh->y2 - py + 1);
  return c;
}

void show_virtual(const ScreenCopy& c) {
  if (c.vh == nullptr) return;
  const GXHEADER& vh = *c.vh;
  const DisplayType& t = *c.type;
  pc::CardHold hold(pc::machine().video);
  const uint32_t last = static_cast<uint32_t>(c.page) * t.page_bytes +
                        (c.y + c.h - 1) * static_cast<uint32_t>(t.bytes_per_line);
  if (last + static_cast<uint32_t>(t.bytes_per_line) <= kPlaneBytes) {
    // Every line on the card: a plane at a time, both sides walked by a pointer.
    const Span span{static_cast<size_t>(vh.nplanes) * vh.bplin,
                    static_cast<size_t>(t.bytes_per_line), c.h};
    for (int p = 0; p < t.nplanes; ++p) {
      uint8_t* to = screen_line(p, t, c.page, c.y);
      if (p < vh.nplanes) {
        copy_block(plane_line(vh, static_cast<int>(c.py), p), c.px, to, c.x, c.w, span);
      } else {
        // A picture of fewer planes shows its own values.
        for (uint32_t row = 0; row < c.h; ++row, to += span.dst_step) clear_bits(to, c.x, c.w);
      }
    }
    return;
  }
  for (uint32_t row = 0; row < c.h; ++row) {
    for (int p = 0; p < t.nplanes; ++p) {
      uint8_t* line = screen_line(p, t, c.page, c.y + row);
      if (line == nullptr) continue;
      if (p < vh.nplanes) {
        copy_block(plane_line(vh, static_cast<int>(c.py + row), p), c.px, line, c.x, c.w,
                   Span{0, 0, 1});
      } else {
        clear_bits(line, c.x, c.w);
      }
    }
  }
}

}  // namespace detail

int16_t GXVIRTUALDISPLAY(GXHEADER* vh, int16_t vx, int16_t vy, int16_t x1, int16_t y1, int16_t x2,
                         int16_t y2, int16_t page) {
  pc::machine().service();
  const detail::ScreenCopy c = detail::plan_virtual_display(vh, vx, vy, x1, y1, x2, y2, page);
  if (c.code != gxSUCCESS || c.vh == nullptr) return c.code;
  detail::show_virtual(c);
  detail::tell_shown(c.vh);
  drew();
  return gxSUCCESS;
}

int16_t GXDISPLAYDISPLAY(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t src_page,
                         int16_t x, int16_t y, int16_t dst_page) {
  pc::Machine& m = pc::machine();
  m.service();
  const DisplayType* t = nullptr;
  int16_t r = usable_type(&t);
  if (r < 0) return r;
  if (t->bitpx != 1) return gxERR_TYPE;
  if (!page_ok(*t, src_page) || !page_ok(*t, dst_page)) return gxERR_PAGE;
  const uint32_t width = static_cast<uint32_t>(t->width);
  const uint32_t height = static_cast<uint32_t>(t->height);
  const uint32_t sx1 = static_cast<uint16_t>(x1), sy1 = static_cast<uint16_t>(y1);
  const uint32_t dx = static_cast<uint16_t>(x), dy = static_cast<uint16_t>(y);
  if (sx1 >= width || sy1 >= height || dx >= width || dy >= height) return gxERR_POSITION;
  const uint32_t sx2 = std::min<uint32_t>(static_cast<uint16_t>(x2), width - 1);
  const uint32_t sy2 = std::min<uint32_t>(static_cast<uint16_t>(y2), height - 1);
  if (sx2 < sx1 || sy2 < sy1) return gxSUCCESS;
  const uint32_t w = std::min(sx2 - sx1 + 1, width - dx);
  const uint32_t h = std::min(sy2 - sy1 + 1, height - dy);
  // Blocks of one page may overlap: each line goes through a copy of its own, and a block
  // that moves down is copied from the bottom.
  std::vector<uint8_t> line_copy(static_cast<size_t>(t->bytes_per_line) + 1);
  const bool upward = src_page == dst_page && dy > sy1;
  {
    std::lock_guard<std::mutex> hold(m.video.lock());
    for (uint32_t i = 0; i < h; ++i) {
      const uint32_t row = upward ? h - 1 - i : i;
      for (int p = 0; p < t->nplanes; ++p) {
        const uint8_t* from = screen_line(p, *t, src_page, sy1 + row);
        uint8_t* to = screen_line(p, *t, dst_page, dy + row);
        if (from == nullptr || to == nullptr) continue;
        detail::copy_bits(from, sx1, line_copy.data(), 0, w);
        detail::copy_bits(line_copy.data(), 0, to, dx, w);
      }
    }
  }
  drew();
  return gxSUCCESS;
}

int16_t GXSETDISPLAYPALETTE(const uint8_t* palette) {
  pc::Machine& m = pc::machine();
  m.service();
  const DisplayType* t = display_type(selection().display);
  if (t == nullptr) return gxERR_RANGE;
  if (palette == nullptr) return gxERR_PALETTE;
  switch (t->ptype) {
    case 3:
      for (int i = 0; i < 17; ++i) m.set_palette(i, palette[i] & 0x3F);
      return gxSUCCESS;
    case 4:
      // The 16 colours go into the DAC registers the attribute palette points at, so the
      // attribute registers themselves stay as they are.
      for (int i = 0; i < 16; ++i) {
        m.set_dac(m.video.palette(i), palette[3 * i] & 0x3F, palette[3 * i + 1] & 0x3F,
                  palette[3 * i + 2] & 0x3F);
      }
      return gxSUCCESS;
    case 5:
      for (int i = 0; i < 256; ++i) {
        m.set_dac(i, palette[3 * i] & 0x3F, palette[3 * i + 1] & 0x3F, palette[3 * i + 2] & 0x3F);
      }
      return gxSUCCESS;
    default:
      return gxSUCCESS;  // the CGA and monochrome types have no palette on this card
  }
}

}  // namespace gx
