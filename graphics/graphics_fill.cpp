// Filled areas of the graphics library: bars and flood fills, in the current fill style. The
// fill pattern lies on the screen grid, so a pattern byte lines up with a plane byte.

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>
#include <vector>

#include "graphics_state.h"

namespace pc::gfx {

void fill_span_bytes(const Planes& pl, uint32_t line_off, int first, int last, uint8_t lmask,
                     uint8_t rmask, uint8_t pat, uint8_t c) {
  for (int k = 0; k < 4; ++k) {
    uint8_t* row = pl.p[k] + line_off;
    const uint8_t val = (c & (1 << k)) ? pat : 0;
    if (first == last) {
      const uint8_t m = lmask & rmask;
      row[first] = static_cast<uint8_t>((row[first] & ~m) | (val & m));
      continue;
    }
    row[first] = static_cast<uint8_t>((row[first] & ~lmask) | (val & lmask));
    if (last - first > 1) std::memset(row + first + 1, val, static_cast<size_t>(last - first - 1));
    row[last] = static_cast<uint8_t>((row[last] & ~rmask) | (val & rmask));
  }
}

namespace {

// Fills the clipped rectangle with the current fill style; the caller holds the lock.
void fill_rect(const Planes& pl, const GraphState& s, int l, int t, int r, int b) {
  const uint8_t* pat = fill_pattern(s.fill_style);
  if (pat == nullptr) return;
  const uint8_t c = s.fill_color;
  const bool uniform = std::all_of(pat, pat + 8, [&](uint8_t v) { return v == pat[0]; });
  const int bpl = s.bytes_per_line;
  if (l == 0 && r == s.width - 1 && bpl * 8 == s.width) {
    // Whole lines are contiguous in the planes: one memset a plane, or for a pattern the
    // first eight lines copied on in doubling blocks, since the picture repeats every eight.
    const uint32_t start = pixel_offset(s, 0, t);
    const size_t bytes = static_cast<size_t>(b - t + 1) * static_cast<size_t>(bpl);
    if (start + bytes <= VideoCard::kPlaneBytes) {
      if (uniform) {
        for (int k = 0; k < 4; ++k)
          std::memset(pl.p[k] + start, (c & (1 << k)) ? pat[0] : 0, bytes);
        return;
      }
      for (int k = 0; k < 4; ++k) {
        uint8_t* dst = pl.p[k] + start;
        const size_t period = std::min(bytes, static_cast<size_t>(8 * bpl));
        for (size_t row = 0; row * bpl < period; ++row)
          std::memset(dst + row * bpl, (c & (1 << k)) ? pat[(t + row) & 7] : 0, bpl);
        for (size_t done = period; done < bytes;) {
          const size_t n = std::min(done, bytes - done);
          std::memcpy(dst + done, dst, n);
          done += n;
        }
      }
      return;
    }
  }
  const uint8_t lmask = static_cast<uint8_t>(0xFFu >> (l & 7));
  const uint8_t rmask = static_cast<uint8_t>(0xFF00u >> ((r & 7) + 1));
  for (int y = t; y <= b; ++y)
    fill_span_bytes(pl, pixel_offset(s, 0, y), l >> 3, r >> 3, lmask, rmask, pat[y & 7], c);
}

// The flood fill works on bit rows of the picture, 64 pixels a word, the leftmost pixel in the
// high bit (a big-endian load of eight plane bytes). `open` marks pixels that are not of the
// border colour, computed for a row the first time the fill reaches it; `region` the pixels
// found so far. Both are taken from the picture before anything is painted.
struct FloodWork {
  int width = 0;
  int height = 0;
  int words = 0;
  std::vector<uint64_t> open;
  std::vector<uint64_t> region;
  std::vector<uint8_t> ready;
  std::vector<std::pair<int, int>> stack;  // seeds (x, y)
};

FloodWork& flood_work() {
  return pc::machine().layers.get<FloodWork>();
}

// Eight plane bytes as one word, the leftmost pixel in the high bit.
inline uint64_t load_be64(const uint8_t* bytes) {
  uint64_t v;
  std::memcpy(&v, bytes, 8);
  return __builtin_bswap64(v);
}

void prepare_row(FloodWork& w, const Planes& pl, const GraphState& s, int y, uint8_t border) {
  w.ready[y] = 1;
  const uint32_t line = pixel_offset(s, 0, y);
  const int n = std::min(s.bytes_per_line, 8 * w.words);
  uint64_t inv[4];
  for (int k = 0; k < 4; ++k) inv[k] = (border & (1 << k)) ? ~0ull : 0;
  uint64_t* row = &w.open[static_cast<size_t>(y) * w.words];
  const int whole = n / 8;
  if (line + static_cast<uint32_t>(8 * whole) <= VideoCard::kPlaneBytes) {
    for (int i = 0; i < whole; ++i) {
      const uint32_t at = line + static_cast<uint32_t>(8 * i);
      row[i] = (load_be64(pl.p[0] + at) ^ inv[0]) | (load_be64(pl.p[1] + at) ^ inv[1]) |
               (load_be64(pl.p[2] + at) ^ inv[2]) | (load_be64(pl.p[3] + at) ^ inv[3]);
    }
  } else {
    for (int i = 0; i < whole; ++i) row[i] = 0;
  }
  // A line that is not whole words long, or that runs past the end of the plane, goes a
  // byte at a time (offsets wrap inside the plane).
  const int from =
      line + static_cast<uint32_t>(8 * whole) <= VideoCard::kPlaneBytes ? 8 * whole : 0;
  for (int i = from; i < 8 * w.words; ++i) {
    uint8_t b = 0;
    if (i < n) {
      const uint32_t at = (line + static_cast<uint32_t>(i)) & (VideoCard::kPlaneBytes - 1);
      for (int k = 0; k < 4; ++k) b |= pl.p[k][at] ^ static_cast<uint8_t>(inv[k]);
    }
    uint64_t& word = row[i / 8];
    const int shift = 56 - 8 * (i & 7);
    word = (word & ~(0xFFull << shift)) | (uint64_t{b} << shift);
  }
  const int tail = s.width & 63;
  if (tail != 0) row[w.words - 1] &= ~0ull << (64 - tail);
}

inline uint64_t avail(const FloodWork& w, int y, int word) {
  const size_t i = static_cast<size_t>(y) * w.words + word;
  return w.open[i] & ~w.region[i];
}

inline uint64_t bit_of(int x) {
  return 1ull << (63 - (x & 63));
}

// Pixels x >= from within a word, and x <= to.
inline uint64_t from_mask(int from) {
  return ~0ull >> (from & 63);
}
inline uint64_t to_mask(int to) {
  return ~0ull << (63 - (to & 63));
}

// The 4-connected region around (x0, y0) of pixels not of `border`; returns its size. Its own
// function, as is the paint: in the page, a function that may reach a nap (floodfill, through
// its report) is rewritten by Asyncify, and its loops would pay for that.
[[gnu::noinline]] long find_region(FloodWork& w, const Planes& pl, const GraphState& s, int x0,
                                   int y0, uint8_t border) {
  long count = 0;
  w.stack.clear();
  w.stack.emplace_back(x0, y0);
  while (!w.stack.empty()) {
    const auto [x, y] = w.stack.back();
    w.stack.pop_back();
    if (!w.ready[y]) prepare_row(w, pl, s, y, border);
    if (!(avail(w, y, x >> 6) & bit_of(x))) continue;

    // Right end of the run through x.
    int r = s.width - 1;
    for (int wi = x >> 6; wi < w.words; ++wi) {
      uint64_t closed = ~avail(w, y, wi);
      if (wi == (x >> 6)) closed &= from_mask(x);
      if (closed) {
        r = wi * 64 + std::countl_zero(closed) - 1;
        break;
      }
    }
    // Left end.
    int l = 0;
    for (int wi = x >> 6; wi >= 0; --wi) {
      uint64_t closed = ~avail(w, y, wi);
      if (wi == (x >> 6)) closed &= to_mask(x);
      if (closed) {
        l = wi * 64 + 63 - std::countr_zero(closed) + 1;
        break;
      }
    }
    uint64_t* reg = &w.region[static_cast<size_t>(y) * w.words];
    for (int wi = l >> 6; wi <= (r >> 6); ++wi) {
      uint64_t m = ~0ull;
      if (wi == (l >> 6)) m &= from_mask(l);
      if (wi == (r >> 6)) m &= to_mask(r);
      reg[wi] |= m;
    }
    count += r - l + 1;

    // One seed for every run of open pixels above and below the span.
    for (int ny = y - 1; ny <= y + 1; ny += 2) {
      if (ny < 0 || ny >= s.height) continue;
      if (!w.ready[ny]) prepare_row(w, pl, s, ny, border);
      uint64_t carry = 0;
      for (int wi = l >> 6; wi <= (r >> 6); ++wi) {
        uint64_t bits = avail(w, ny, wi);
        if (wi == (l >> 6)) bits &= from_mask(l);
        if (wi == (r >> 6)) bits &= to_mask(r);
        uint64_t starts = bits & ~((bits >> 1) | (carry << 63));
        carry = bits & 1;
        while (starts) {
          const int p = std::countl_zero(starts);
          w.stack.emplace_back(wi * 64 + p, ny);
          starts &= ~(1ull << (63 - p));
        }
      }
    }
  }
  return count;
}

// Paints the region a word at a time: each region word is the mask of eight plane bytes.
[[gnu::noinline]] void paint_region(const FloodWork& w, const Planes& pl, const GraphState& s) {
  const uint8_t* pat = fill_pattern(s.fill_style);
  const uint8_t c = s.fill_color;
  const int n = std::min(s.bytes_per_line, 8 * w.words);
  for (int y = 0; y < s.height; ++y) {
    if (!w.ready[y]) continue;
    const uint64_t* reg = &w.region[static_cast<size_t>(y) * w.words];
    const uint32_t line = pixel_offset(s, 0, y);
    const uint64_t pb = 0x0101010101010101ull * pat[y & 7];
    uint64_t val[4];
    for (int k = 0; k < 4; ++k) val[k] = (c & (1 << k)) ? pb : 0;
    for (int i = 0; i * 8 < n; ++i) {
      if (reg[i] == 0) continue;
      const uint32_t at = line + static_cast<uint32_t>(8 * i);
      if (8 * i + 8 <= n && at + 8 <= VideoCard::kPlaneBytes) {
        const uint64_t m = __builtin_bswap64(reg[i]);
        uint64_t v[4];
        for (int k = 0; k < 4; ++k) std::memcpy(&v[k], pl.p[k] + at, 8);
        for (int k = 0; k < 4; ++k) {
          v[k] = (v[k] & ~m) | (val[k] & m);
          std::memcpy(pl.p[k] + at, &v[k], 8);
        }
        continue;
      }
      for (int b = 8 * i; b < std::min(n, 8 * i + 8); ++b) {
        const uint8_t m = static_cast<uint8_t>(reg[i] >> (56 - 8 * (b & 7)));
        const uint32_t off = (line + static_cast<uint32_t>(b)) & (VideoCard::kPlaneBytes - 1);
        for (int k = 0; k < 4; ++k) {
          uint8_t& dst = pl.p[k][off];
          dst = static_cast<uint8_t>((dst & ~m) | (static_cast<uint8_t>(val[k]) & m));
        }
      }
    }
  }
}

}  // namespace
}  // namespace pc::gfx

namespace graphics {

using pc::gfx::GraphState;
using pc::gfx::state;

void bar(int left, int top, int right, int bottom) {
  pc::Machine& m = pc::gfx::begin_call();
  GraphState& s = state();
  if (!s.open) return;
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, s.width - 1);
  bottom = std::min(bottom, s.height - 1);
  // A bar wholly off the screen still counts as one piece of work.
  if (left > right || top > bottom) {
    pc::gfx::report_drawing(m, true);
    return;
  }
  pc::gfx::draw_and_report(m, [&](const pc::gfx::Planes& pl) {
    pc::gfx::fill_rect(pl, s, left, top, right, bottom);
    return true;
  });
  m.screen_text.covered(left, top, right, bottom,
                        left == 0 && top == 0 && right == s.width - 1 && bottom == s.height - 1);
}

void floodfill(int x, int y, int border) {
  pc::Machine& m = pc::gfx::begin_call();
  GraphState& s = state();
  if (!s.open || !pc::gfx::on_screen(s, x, y)) return;
  if (pc::gfx::fill_pattern(s.fill_style) == nullptr) return;
  const uint8_t b = pc::gfx::map_color(border);
  pc::gfx::FloodWork& w = pc::gfx::flood_work();
  if (w.width != s.width || w.height != s.height) {
    w.width = s.width;
    w.height = s.height;
    w.words = (s.width + 63) / 64;
    const size_t cells = static_cast<size_t>(w.words) * static_cast<size_t>(s.height);
    w.open.assign(cells, 0);
    w.region.assign(cells, 0);
    w.ready.assign(static_cast<size_t>(s.height), 0);
  }
  pc::gfx::draw_and_report(m, [&](const pc::gfx::Planes& pl) {
    std::fill(w.ready.begin(), w.ready.end(), 0);
    std::fill(w.region.begin(), w.region.end(), 0);
    const long filled = pc::gfx::find_region(w, pl, s, x, y, b);
    if (filled > 0) pc::gfx::paint_region(w, pl, s);
    return filled > 0;
  });
}

}  // namespace graphics
