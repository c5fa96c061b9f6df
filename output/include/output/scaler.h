// The picture scaled from the card's frame straight to the size it is shown at, in one pass
// of our own, for the window and the page alike: an axis whose size is a whole multiple of
// the frame's repeats its pixels; any other size is sharp, each emulated pixel a block of
// host pixels with only the one host pixel its edge falls in blended by area; a shrink
// averages by area. The four bytes of a pixel are mixed alike, whatever their order (the
// window's 0xAARRGGBB words, the page's R, G, B, A bytes). Where the processor has a vector
// path (AVX2 natively, WebAssembly SIMD in the page) a size that grows takes eight pixels a
// step; the plain loops are the reference and the fallback, and give the same pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pc {

// One output pixel of an axis: the first input pixel it takes from and how much of it and
// each following one, in 1/256ths that sum to 256 (`taps` of them, at most kMaxTaps).
struct AxisTaps {
  std::vector<int> first;
  std::vector<uint8_t> count;
  std::vector<uint16_t> weight;  // kMaxTaps per output pixel
};
inline constexpr int kMaxTaps = 8;
inline constexpr int kFullWeight = 256;
// The taps of an axis of `src` pixels shown as `dst` (area-weighted; a shrink of more than
// kMaxTaps - 1 to one is clamped to its nearest taps).
AxisTaps axis_taps(int src, int dst);

// Eight output pixels of an axis that grows: where each takes its input pixel and, for a
// blend, how much of the pixel after it. With `base` 0 or more, `index` counts from input
// pixel `base` (0..7) and the eight input pixels from there (and the one after, for a blend)
// lie in the row, so that a load or two and a shuffle fetch them; with `base` -1, `index`
// names the input pixels themselves and they are gathered.
struct Octet {
  int32_t base = -1;
  int32_t index[8] = {};
  // The weight of each output pixel's second input pixel, in as many lanes, the order and
  // the units as the vector path takes them (kOctetWeightLanes, octet_weight_lane,
  // kOctetWeightUnit).
  uint16_t weight[32] = {};
  // With `base` 0 or more, for a path that takes four pixels at a time: the bytes that make
  // output pixel i's four, counted from the first input pixel of its half (pixels 0..3 or
  // 4..7), whose four input pixels (and the one after, for a blend) lie in the row.
  uint8_t pick[32] = {};
};

// Whether the vector path runs here.
bool vector_scaler_available();

class Scaler {
 public:
  // `vector`: take the vector path where the processor has it.
  explicit Scaler(bool vector = true) : vector_(vector && vector_scaler_available()) {}
  bool vector() const { return vector_; }

  // `src` is src_w x src_h pixels 0xAARRGGBB, `dst` dst_w x dst_h with rows `dst_pitch`
  // pixels apart.
  void scale(const uint32_t* src, int src_w, int src_h, uint32_t* dst, int dst_w, int dst_h,
             int dst_pitch);

 private:
  void prepare(int src_w, int src_h, int dst_w, int dst_h);
  void scale_row(const uint32_t* src, uint32_t* out) const;
  void blend_rows(const uint8_t* a, const uint8_t* b, unsigned w, uint8_t* out, size_t n) const;

  const bool vector_;
  int src_w_ = 0;
  int src_h_ = 0;
  int dst_w_ = 0;
  int dst_h_ = 0;
  int whole_x_ = 0;  // the repeat of a whole-multiple axis, else 0
  bool blend_x_ = false;
  std::vector<int> second_;            // the input pixel after each output pixel's first
  std::vector<uint16_t> lane_weight_;  // the second's weight, once for each byte of a pixel
  std::vector<Octet> octets_;          // the vector path's across an axis that grows
  // The page's kernel across an axis of fixed ratio (-1: none; never natively), its whole
  // periods in a row and their output pixels.
  struct Period {
    int kernel = -1;
    int blocks = 0;
    int pixels = 0;
  } period_;
  int row_stride_ = 0;                 // pixels between rows_, whole octets
  AxisTaps x_;
  AxisTaps y_;
  std::vector<uint32_t> rows_;  // kMaxTaps rows scaled across, by source row modulo kMaxTaps
  std::vector<int> row_of_;     // which source row each of them holds (-1: none)
};

}  // namespace pc
