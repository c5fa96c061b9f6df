// Private to the graphics library: the short axis-aligned line that every step of a curve
// is, drawn a word of each plane at a time. The plain walk (graphics_line.cpp) draws every
// other line, and the same pixels for these.
#pragma once

#include <cstdint>
#include <cstring>

#include "graphics/graphics.h"
#include "graphics_state.h"

namespace pc::gfx {

[[gnu::always_inline]] inline uint64_t load_word(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
[[gnu::always_inline]] inline void store_word(uint8_t* p, uint64_t v) {
  std::memcpy(p, &v, 8);
}

// The four planes' words at `q` (in plane 0) and kPlaneBytes on: what `keep` keeps, XOR
// `ink` (the ink already cut to the line's pixels). All four are read before any is written,
// as the planes' equal low address bits would otherwise hold each read behind the write
// before it.
[[gnu::always_inline]] inline void put_words(uint8_t* q, uint64_t keep, const uint64_t ink[4]) {
  constexpr size_t kP = VideoCard::kPlaneBytes;
  uint64_t v0 = load_word(q), v1 = load_word(q + kP);
  uint64_t v2 = load_word(q + 2 * kP), v3 = load_word(q + 3 * kP);
  asm("" : "+r"(v0), "+r"(v1), "+r"(v2), "+r"(v3));  // every read stays before the writes
  store_word(q, (v0 & keep) ^ ink[0]);
  store_word(q + kP, (v1 & keep) ^ ink[1]);
  store_word(q + 2 * kP, (v2 & keep) ^ ink[2]);
  store_word(q + 3 * kP, (v3 & keep) ^ ink[3]);
}

// The pixels from the `first` to the `last` of an aligned word (0 the top bit of its first byte
// in memory), as a mask in the word's memory order. WebAssembly has no byte swap, and the
// compiler's stand-in is two dozen instructions: the page takes the masks from two tables.
#ifdef __EMSCRIPTEN__
struct SpanTables {
  uint64_t from[64];  // pixels `first` to the word's end
  uint64_t to[64];    // pixels from the word's start to `last`
  constexpr SpanTables() : from(), to() {
    for (int i = 0; i < 64; ++i) {
      from[i] = __builtin_bswap64(~uint64_t{0} >> i);
      to[i] = __builtin_bswap64(~uint64_t{0} << (63 - i));
    }
  }
};
inline constexpr SpanTables kSpanTables;
[[gnu::always_inline]] inline uint64_t word_span(uint32_t first, uint32_t last) {
  return kSpanTables.from[first] & kSpanTables.to[last];
}
#else
[[gnu::always_inline]] inline uint64_t word_span(uint32_t first, uint32_t last) {
  return __builtin_bswap64((~uint64_t{0} >> first) & (~uint64_t{0} << (63 - last)));
}
#endif

// Where a curve step lies in the planes: the word of its top row in plane 0, the pixels of
// that word it covers, and the rows below the top one (0 to 2).
struct Step {
  uint8_t* q;
  uint64_t span;
  uint32_t rows;
};

// A thin solid line along one axis with both ends on the screen, at most three rows tall and
// inside one aligned 8-byte word of each row: every step of a curve but the few that cross a
// word. False for any other line. Aligned words let a step read what the step before it wrote
// straight from the store.
[[gnu::always_inline]] inline bool plan_step(VideoCard& card, const GraphState& s, int x1, int y1,
                                             int x2, int y2, Step* out) {
  // Which way a step goes changes at every turn of a curve, so it takes no branch: the
  // tests are folded into one, and the ends are ordered without a jump.
  const int xa = x1 < x2 ? x1 : x2, xb = x1 < x2 ? x2 : x1;
  const int ya = y1 < y2 ? y1 : y2, yb = y1 < y2 ? y2 : y1;
  // Unsigned, so that lines far off the screen cannot overflow before they are refused.
  const uint32_t w = static_cast<uint32_t>(xb) - static_cast<uint32_t>(xa);
  const uint32_t h = static_cast<uint32_t>(yb) - static_cast<uint32_t>(ya);
  const uint32_t off = pixel_offset(s, xa, ya);
  // Pixels from the leftmost of the word, the top bit of its first byte in memory.
  const uint32_t first = (off & 7u) * 8 + (static_cast<uint32_t>(xa) & 7u);
  const uint32_t last = first + w;
  // With GraphState::steps no row of the screen wraps and the rows' words line up.
  const bool fits = s.steps & ((xa | ya) >= 0) & (xb < s.width) & (yb < s.height) & (w * h == 0) &
                    (h < 3) & (last < 64);
  if (!fits) return false;
  out->q = card.plane(0) + (off & ~7u);
  out->span = word_span(first, last);
  out->rows = h;
  return true;
}

// Draws a planned step in the current colour and write mode.
[[gnu::always_inline]] inline void paint_step(const GraphState& s, const Step& st) {
  const uint64_t span = st.span;
  const uint64_t keep = ~span | s.keep;
  const uint64_t ink[4] = {s.ink[0] & span, s.ink[1] & span, s.ink[2] & span, s.ink[3] & span};
  const uint32_t bpl = static_cast<uint32_t>(s.bytes_per_line);
  put_words(st.q, keep, ink);
  if (st.rows >= 1) {
    put_words(st.q + bpl, keep, ink);
    if (st.rows >= 2) put_words(st.q + 2 * bpl, keep, ink);
  }
}

// The line as a curve step, if it is one; false, with nothing drawn, if not. In the page's
// Asyncify build it is a function of its own, which never naps: the line calls that use it
// may nap in their report, and Asyncify's rewrite of them would otherwise take in the step.
// It has two callers (a call's quick path and its full one), so the page's optimiser, which
// merges a function with one caller into that caller, keeps it apart. Everywhere else (the
// page's JSPI build too, which nothing rewrites) it is part of the call.
#ifdef TESS_WEB_ASYNCIFY
#define TESS_CURVE_STEP_INLINING gnu::noinline
#else
#define TESS_CURVE_STEP_INLINING gnu::always_inline
#endif
[[TESS_CURVE_STEP_INLINING]] inline bool curve_step(VideoCard& card, const GraphState& s, int x1,
                                                    int y1, int x2, int y2) {
  Step st;
  if (!plan_step(card, s, x1, y1, x2, y2, &st)) return false;
  paint_step(s, st);
  return true;
}

}  // namespace pc::gfx
