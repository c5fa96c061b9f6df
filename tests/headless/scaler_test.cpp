// The back ends' own scaler: whole multiples repeat each pixel exactly; other sizes keep every
// emulated pixel's edges within one host pixel, the host pixels that an edge crosses mixed
// by the area each side covers; the rows' pitch is kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "output/scaler.h"

namespace {

constexpr uint32_t kCanary = 0x5A5A5A5Au;

// A frame of the card's kind: each pixel one of 16 colours, neighbours mostly different.
std::vector<uint32_t> random_frame(int w, int h, uint32_t seed) {
  std::mt19937 rng(seed);
  uint32_t palette[16];
  for (uint32_t& c : palette) c = 0xFF000000u | (rng() & 0xFFFFFFu);
  std::vector<uint32_t> frame(static_cast<size_t>(w) * h);
  for (uint32_t& px : frame) px = palette[rng() % 16];
  return frame;
}

struct Scaled {
  int w = 0;
  int h = 0;
  int pitch = 0;
  std::vector<uint32_t> pixels;
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * pitch + x]; }
};

Scaled scale(const std::vector<uint32_t>& src, int sw, int sh, int dw, int dh, bool vector = true) {
  Scaled out{dw, dh, dw + 3, {}};
  out.pixels.assign(static_cast<size_t>(out.pitch) * dh, kCanary);
  pc::Scaler scaler(vector);
  scaler.scale(src.data(), sw, sh, out.pixels.data(), dw, dh, out.pitch);
  return out;
}

int channel(uint32_t px, int k) {
  return static_cast<int>(px >> (8 * k) & 255u);
}

// How much of output pixel j (of dst across an axis of src) input pixel i covers, 0..1.
double coverage(int i, int j, int src, int dst) {
  const double lo = std::max(static_cast<double>(j) * src / dst, static_cast<double>(i));
  const double hi = std::min(static_cast<double>(j + 1) * src / dst, static_cast<double>(i + 1));
  return std::max(0.0, hi - lo);
}

TEST(Scaler, WholeMultiplesRepeatEveryPixelExactly) {
  struct Case {
    int sw, sh, dw, dh;
  };
  // The last two are whole across only and down only: that axis still repeats.
  const Case cases[] = {{640, 480, 1280, 960}, {320, 200, 960, 600},  {640, 350, 1280, 700},
                        {640, 480, 640, 480},  {640, 200, 1280, 960}, {320, 200, 1366, 800}};
  for (const Case& c : cases) {
    const std::vector<uint32_t> src = random_frame(c.sw, c.sh, 7);
    const Scaled out = scale(src, c.sw, c.sh, c.dw, c.dh);
    const bool whole_x = c.dw % c.sw == 0;
    const bool whole_y = c.dh % c.sh == 0;
    for (int y = 0; whole_x && whole_y && y < c.dh; ++y) {
      for (int x = 0; x < c.dw; ++x) {
        ASSERT_EQ(out.at(x, y),
                  src[static_cast<size_t>(y / (c.dh / c.sh)) * c.sw + x / (c.dw / c.sw)])
            << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh << " at " << x << "," << y;
      }
    }
    // Along a whole axis every run of `factor` pixels is one pixel repeated, even where the
    // other axis mixes.
    if (whole_x) {
      const int f = c.dw / c.sw;
      for (int y = 0; y < c.dh; ++y) {
        for (int x = 0; x < c.dw; ++x)
          ASSERT_EQ(out.at(x, y), out.at(x - x % f, y)) << x << "," << y;
      }
    }
    if (whole_y) {
      const int f = c.dh / c.sh;
      for (int y = 0; y < c.dh; ++y) {
        for (int x = 0; x < c.dw; ++x)
          ASSERT_EQ(out.at(x, y), out.at(x, y - y % f)) << x << "," << y;
      }
    }
  }
}

// Each host pixel is the area-weighted mix of the emulated pixels under it: one that lies
// inside an emulated pixel is that pixel exactly, so no edge spreads past the one host pixel
// it falls in; a shrink averages by area as well.
TEST(Scaler, OtherSizesMixOnlyTheHostPixelsAnEdgeCrosses) {
  struct Case {
    int sw, sh, dw, dh;
  };
  const Case cases[] = {{640, 480, 1440, 1080}, {640, 480, 960, 720},   {640, 480, 1366, 1024},
                        {640, 350, 1440, 1080}, {320, 200, 1920, 1440}, {640, 480, 2560, 1920},
                        {640, 200, 923, 692},   {640, 480, 320, 240},   {640, 480, 500, 375}};
  for (const Case& c : cases) {
    const std::vector<uint32_t> src = random_frame(c.sw, c.sh, 11);
    const Scaled out = scale(src, c.sw, c.sh, c.dw, c.dh);
    int exact = 0;
    for (int y = 0; y < c.dh; ++y) {
      const int y0 = static_cast<int>(static_cast<int64_t>(y) * c.sh / c.dh);
      const int y1 = static_cast<int>((static_cast<int64_t>(y + 1) * c.sh - 1) / c.dh);
      for (int x = 0; x < c.dw; ++x) {
        const int x0 = static_cast<int>(static_cast<int64_t>(x) * c.sw / c.dw);
        const int x1 = static_cast<int>((static_cast<int64_t>(x + 1) * c.sw - 1) / c.dw);
        const uint32_t got = out.at(x, y);
        if (x0 == x1 && y0 == y1) {
          ++exact;
          ASSERT_EQ(got, src[static_cast<size_t>(y0) * c.sw + x0])
              << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh << " at " << x << "," << y
              << ": inside one emulated pixel, yet mixed";
          continue;
        }
        for (int k = 0; k < 4; ++k) {
          double want = 0;
          for (int sy = y0; sy <= y1; ++sy) {
            for (int sx = x0; sx <= x1; ++sx) {
              want += coverage(sx, x, c.sw, c.dw) * c.dw / c.sw * coverage(sy, y, c.sh, c.dh) *
                      c.dh / c.sh * channel(src[static_cast<size_t>(sy) * c.sw + sx], k);
            }
          }
          ASSERT_LE(std::abs(channel(got, k) - want), 2.0)
              << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh << " at " << x << "," << y
              << " channel " << k;
        }
      }
    }
    // Each of an axis's edges between emulated pixels falls in one host pixel at most.
    if (c.dw >= c.sw) {
      EXPECT_GE(exact, (c.dw - c.sw + 1) * (c.dh - c.sh + 1)) << "an edge spread over two";
    }
    for (int y = 0; y < c.dh; ++y) {
      for (int x = c.dw; x < out.pitch; ++x) ASSERT_EQ(out.at(x, y), kCanary) << "past the row";
    }
  }
}

// Scales `src` with both paths, and checks that the vector one wrote the plain one's pixels
// and nothing else (the padding between rows too).
void expect_paths_agree(pc::Scaler& plain, pc::Scaler& vector, const std::vector<uint32_t>& src,
                        int sw, int sh, int dw, int dh) {
  const int pitch = dw + 5;
  std::vector<uint32_t> want(static_cast<size_t>(pitch) * dh, kCanary);
  std::vector<uint32_t> got(want.size(), kCanary);
  plain.scale(src.data(), sw, sh, want.data(), dw, dh, pitch);
  vector.scale(src.data(), sw, sh, got.data(), dw, dh, pitch);
  for (int y = 0; y < dh; ++y) {
    for (int x = 0; x < pitch; ++x) {
      const size_t i = static_cast<size_t>(y) * pitch + x;
      ASSERT_EQ(got[i], want[i]) << "at " << x << "," << y;
    }
  }
}

// The vector path (AVX2 natively, WebAssembly SIMD in the page's build of this test) gives the
// plain path's pixels exactly, at whole multiples and between them, odd widths, sizes a pixel
// apart from the source (where eight output pixels reach past eight input pixels and are
// gathered) and shrinks; every row's end, where the last eight may not fill a step, stays
// inside the row. The page's kernels for a grow of 5:4, 5:2 and 3:2 across, at the menu's 640 x
// 350 and the page's usual 800 x 600, 1600 x 1200 and 960 x 720, and for whole multiples up to
// four: with a few pixels past their last whole period (done by the plain loops), a row of one
// period, and one too short for any. One scaler scales every size in turn, so that a change of
// size rebuilds its tables.
TEST(Scaler, TheVectorPathEqualsThePlainOne) {
  pc::Scaler plain(false);
  pc::Scaler vector;
  if (!vector.vector()) GTEST_SKIP() << "no vector path on this processor";
  ASSERT_FALSE(plain.vector());
  struct Case {
    int sw, sh, dw, dh;
  };
  const Case cases[] = {
      {640, 350, 800, 600},   {640, 350, 1600, 1200}, {640, 480, 800, 600},
      {640, 200, 1600, 1200}, {644, 350, 805, 600},   {644, 350, 1610, 1200},
      {16, 4, 20, 5},         {20, 3, 25, 4},         {8, 2, 20, 5},
      {12, 2, 30, 7},         {4, 3, 5, 4},           {644, 350, 1288, 700},
      {642, 350, 1926, 1050}, {6, 2, 6, 3},           {5, 3, 20, 6},
      {644, 350, 966, 600},   {640, 480, 640, 480},   {640, 480, 1280, 960},
      {640, 480, 1920, 1440}, {640, 480, 960, 720},   {640, 480, 1440, 1080},
      {640, 480, 1920, 1080}, {640, 480, 2560, 1440}, {640, 480, 1366, 1025},
      {640, 480, 641, 481},   {640, 480, 647, 485},   {640, 480, 1001, 751},
      {640, 480, 500, 375},   {640, 350, 1440, 1080}, {640, 350, 1280, 700},
      {640, 350, 959, 719},   {640, 350, 1920, 1440}, {320, 200, 960, 600},
      {320, 200, 1440, 1080}, {320, 200, 321, 241},   {320, 200, 2559, 1919},
      {640, 200, 1440, 1080}, {8, 6, 13, 9},          {3, 2, 17, 5},
      {1, 1, 9, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh) + " to " + std::to_string(c.dw) +
                 "x" + std::to_string(c.dh));
    const std::vector<uint32_t> src = random_frame(c.sw, c.sh, static_cast<uint32_t>(c.dw));
    expect_paths_agree(plain, vector, src, c.sw, c.sh, c.dw, c.dh);
    if (HasFatalFailure()) return;
  }
}

// Every byte after every byte, once, the bytes taken round: each byte a alone and then after
// each larger byte b, a b, in order (0, 0 1, 0 2, ... 0 255, 1, 1 2, ...), 65,536 bytes.
std::vector<uint8_t> every_pair_of_bytes() {
  std::vector<uint8_t> s;
  for (int a = 0; a < 256; ++a) {
    s.push_back(static_cast<uint8_t>(a));
    for (int b = a + 1; b < 256; ++b) {
      s.push_back(static_cast<uint8_t>(a));
      s.push_back(static_cast<uint8_t>(b));
    }
  }
  return s;
}

// A frame of 65,536 pixels in which every byte is next to every byte along rows (`down`
// false) or columns (true), in the places of a run of four that a pixel can have: channel c
// of the n-th pixel along is byte n + 16385 c of every_pair_of_bytes() (taken round), so that
// each channel starts one place further on. Only the pairs across a row's or column's end,
// the last of its runs, are missing; they are in the other channels.
std::vector<uint32_t> every_pair_frame(int w, int h, bool down) {
  const std::vector<uint8_t> s = every_pair_of_bytes();
  std::vector<uint32_t> frame(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const size_t n = down ? static_cast<size_t>(x) * h + y : static_cast<size_t>(y) * w + x;
      uint32_t px = 0;
      for (int c = 0; c < 4; ++c) px |= uint32_t{s[(n + 16385u * c) % s.size()]} << (8 * c);
      frame[static_cast<size_t>(y) * w + x] = px;
    }
  }
  return frame;
}

// The mixes match the plain loops' for every pair of bytes, not only for the few pairs of a
// 16-colour frame: across and down, at each weight that the page's 5:4, 5:2 and 3:2 kernels
// take (quarters and halves) and at the weights of sizes with no kernel (and so at the wrong
// rounding of a mix that is only close).
TEST(Scaler, TheVectorPathMixesEveryPairOfBytesAsThePlainOne) {
  pc::Scaler plain(false);
  pc::Scaler vector;
  if (!vector.vector()) GTEST_SKIP() << "no vector path on this processor";
  const std::vector<uint8_t> s = every_pair_of_bytes();
  std::vector<bool> seen(65536);
  for (size_t i = 0; i < s.size(); ++i) seen[s[i] * 256 + s[(i + 1) % s.size()]] = true;
  ASSERT_EQ(std::count(seen.begin(), seen.end(), true), 65536) << "a pair is missing";
  struct Case {
    bool down;
    int sw, sh, dw, dh;
  };
  // A grow of 5:4 mixes the pixels at places 0, 1 and 2 of each run of four by three, two and
  // one quarters, 5:2 and 3:2 those at 0 and 2 by halves; 1100 and 1111 take many other
  // weights.
  const Case cases[] = {
      {false, 1024, 64, 1280, 80}, {false, 1024, 64, 2560, 160}, {false, 1024, 64, 1536, 96},
      {false, 1024, 64, 1100, 69}, {true, 64, 1024, 64, 1280},   {true, 64, 1024, 64, 2560},
      {true, 64, 1024, 80, 1111},  {true, 64, 1024, 96, 1536},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.down ? "down " : "across ") + std::to_string(c.sw) + "x" +
                 std::to_string(c.sh) + " to " + std::to_string(c.dw) + "x" + std::to_string(c.dh));
    expect_paths_agree(plain, vector, every_pair_frame(c.sw, c.sh, c.down), c.sw, c.sh, c.dw, c.dh);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
