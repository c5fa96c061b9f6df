#include "output/scaler.h"

#include <algorithm>
#include <cstring>

#include "scaler_vector.h"

namespace pc {

namespace {

// Sixteen bytes at a time in 16-bit lanes: the compiler makes SSE2, AVX2 or NEON of it.
typedef uint8_t Bytes __attribute__((vector_size(16)));
typedef uint16_t Wide __attribute__((vector_size(32)));
constexpr Wide kFull = Wide{} + static_cast<uint16_t>(kFullWeight);
constexpr Wide kHalf = Wide{} + static_cast<uint16_t>(128);

// out = a * (256 - w) / 256 + b * w / 256, rounded, byte by byte over `n` bytes.
void blend_bytes(const uint8_t* a, const uint8_t* b, unsigned w, uint8_t* out, size_t n) {
  const Wide wb = Wide{} + static_cast<uint16_t>(w);
  const Wide wa = kFull - wb;
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    Bytes va;
    Bytes vb;
    std::memcpy(&va, a + i, 16);
    std::memcpy(&vb, b + i, 16);
    const Wide mix =
        (__builtin_convertvector(va, Wide) * wa + __builtin_convertvector(vb, Wide) * wb + kHalf) >>
        8;
    const Bytes vo = __builtin_convertvector(mix, Bytes);
    std::memcpy(out + i, &vo, 16);
  }
  for (; i < n; ++i)
    out[i] = static_cast<uint8_t>((a[i] * (kFullWeight - w) + b[i] * w + 128) >> 8);
}

uint32_t mix_taps(const uint32_t* px, int count, const uint16_t* weight, int stride) {
  uint32_t c[4] = {128, 128, 128, 128};
  for (int t = 0; t < count; ++t) {
    const uint32_t p = px[t * stride];
    for (int k = 0; k < 4; ++k) c[k] += (p >> (8 * k) & 255u) * weight[t];
  }
  return (c[0] >> 8) | (c[1] >> 8) << 8 | (c[2] >> 8) << 16 | (c[3] >> 8) << 24;
}

}  // namespace

AxisTaps axis_taps(int src, int dst) {
  AxisTaps taps;
  if (src <= 0 || dst <= 0) return taps;
  taps.first.resize(dst);
  taps.count.resize(dst);
  taps.weight.assign(static_cast<size_t>(dst) * kMaxTaps, 0);
  // In units of 1/dst of an input pixel, output pixel j spans [j * src, (j + 1) * src) and
  // input pixel i spans [i * dst, (i + 1) * dst).
  for (int j = 0; j < dst; ++j) {
    const int64_t lo = int64_t{j} * src;
    const int64_t hi = lo + src;
    int i = static_cast<int>(lo / dst);
    uint16_t* w = &taps.weight[static_cast<size_t>(j) * kMaxTaps];
    int n = 0;
    int sum = 0;
    int largest = 0;
    for (; i < src && int64_t{i} * dst < hi && n < kMaxTaps; ++i) {
      const int64_t overlap =
          std::min<int64_t>(int64_t{i + 1} * dst, hi) - std::max<int64_t>(int64_t{i} * dst, lo);
      const int weight = static_cast<int>((overlap * kFullWeight * 2 + src) / (2 * src));
      if (n == 0 && weight == 0) {
        continue;  // a sliver too thin to count: the pixel starts at the next one
      }
      if (n == 0) taps.first[j] = i;
      w[n] = static_cast<uint16_t>(weight);
      if (weight > w[largest]) largest = n;
      sum += weight;
      ++n;
    }
    while (n > 1 && w[n - 1] == 0) --n;
    // Rounding is settled on the tap that covers most, so that a flat colour stays flat.
    w[largest] = static_cast<uint16_t>(w[largest] + kFullWeight - sum);
    taps.count[j] = static_cast<uint8_t>(n);
  }
  return taps;
}

void Scaler::prepare(int src_w, int src_h, int dst_w, int dst_h) {
  if (src_w == src_w_ && src_h == src_h_ && dst_w == dst_w_ && dst_h == dst_h_) return;
  src_w_ = src_w;
  src_h_ = src_h;
  dst_w_ = dst_w;
  dst_h_ = dst_h;
  whole_x_ = dst_w % src_w == 0 ? dst_w / src_w : 0;
  x_ = axis_taps(src_w, dst_w);
  y_ = axis_taps(src_h, dst_h);
  // An axis that grows takes at most two input pixels for each output pixel.
  blend_x_ = dst_w >= src_w;
  second_.resize(dst_w);
  lane_weight_.assign(static_cast<size_t>(dst_w) * 4, 0);
  for (int j = 0; j < dst_w; ++j) {
    second_[j] = std::min(x_.first[j] + 1, src_w - 1);
    const uint16_t w = x_.count[j] == 2 ? x_.weight[static_cast<size_t>(j) * kMaxTaps + 1] : 0;
    std::fill_n(&lane_weight_[static_cast<size_t>(j) * 4], 4, w);
  }
  octets_.clear();
  period_.kernel = -1;
#if defined(__wasm_simd128__)
  if (vector_ && blend_x_) {
    period_.kernel =
        scaler_vector::period_kernel(x_, src_w, dst_w, &period_.blocks, &period_.pixels);
  }
#endif
  if (vector_ && period_.kernel < 0 && (whole_x_ > 0 || blend_x_)) {
    const bool blend = whole_x_ == 0;
    octets_.resize((static_cast<size_t>(dst_w) + 7) / 8);
    for (size_t k = 0; k < octets_.size(); ++k) {
      Octet& o = octets_[k];
      const int j0 = static_cast<int>(8 * k);
      int span = 0;
      for (int i = 0; i < 8; ++i) {
        // The pixels past the row's end repeat its last; they land in the rows' padding.
        const int j = std::min(j0 + i, dst_w - 1);
        o.index[i] = x_.first[j];
        span = std::max(span, x_.first[j] - x_.first[j0]);
        const uint16_t w = x_.count[j] == 2 ? x_.weight[static_cast<size_t>(j) * kMaxTaps + 1] : 0;
        std::fill_n(&o.weight[octet_weight_lane(i)], kOctetWeightLanes,
                    static_cast<uint16_t>(w * kOctetWeightUnit));
      }
      // Each half's four pixels lie within the four input pixels from its first (and the one
      // after, for a blend), for a path that takes four at a time.
      const bool halves = o.index[3] - o.index[0] <= 3 && o.index[7] - o.index[4] <= 3 &&
                          o.index[4] + 4 + (blend ? 1 : 0) <= src_w;
      if (span <= 7 && halves && x_.first[j0] + 8 + (blend ? 1 : 0) <= src_w) {
        o.base = x_.first[j0];
        for (int32_t& index : o.index) index -= o.base;
        for (int i = 0; i < 8; ++i) {
          for (int b = 0; b < 4; ++b) {
            o.pick[4 * i + b] = static_cast<uint8_t>(4 * (o.index[i] - o.index[i / 4 * 4]) + b);
          }
        }
      }
    }
  }
  row_stride_ = (dst_w + 7) / 8 * 8;
  rows_.assign(static_cast<size_t>(row_stride_) * kMaxTaps, 0);
  row_of_.assign(kMaxTaps, -1);
}

void Scaler::blend_rows(const uint8_t* a, const uint8_t* b, unsigned w, uint8_t* out,
                        size_t n) const {
  if (vector_) return scaler_vector::blend_bytes(a, b, w, out, n);
  blend_bytes(a, b, w, out, n);
}

void Scaler::scale_row(const uint32_t* src, uint32_t* out) const {
  if (!octets_.empty()) {
    const int count = static_cast<int>(octets_.size());
    if (whole_x_ > 0) return scaler_vector::repeat_row(src, src_w_, octets_.data(), count, out);
    return scaler_vector::blend_row(src, src_w_, octets_.data(), count, out);
  }
  if (whole_x_ > 0 && period_.kernel < 0) {
    const int f = whole_x_;
    for (int i = 0; i < src_w_; ++i) std::fill_n(out + i * f, f, src[i]);
    return;
  }
  int j = 0;
#if defined(__wasm_simd128__)
  if (period_.kernel >= 0) {
    scaler_vector::period_row(period_.kernel, src, period_.blocks, out);
    j = period_.pixels;
  }
#endif
  if (blend_x_) {
    // Four output pixels at a time, each the mix of its two input pixels.
    for (; j + 4 <= dst_w_; j += 4) {
      uint32_t a[4];
      uint32_t b[4];
      for (int k = 0; k < 4; ++k) {
        a[k] = src[x_.first[j + k]];
        b[k] = src[second_[j + k]];
      }
      Bytes va;
      Bytes vb;
      Wide wb;
      std::memcpy(&va, a, 16);
      std::memcpy(&vb, b, 16);
      std::memcpy(&wb, &lane_weight_[static_cast<size_t>(j) * 4], sizeof wb);
      const Wide mix = (__builtin_convertvector(va, Wide) * (kFull - wb) +
                        __builtin_convertvector(vb, Wide) * wb + kHalf) >>
                       8;
      const Bytes vo = __builtin_convertvector(mix, Bytes);
      std::memcpy(out + j, &vo, 16);
    }
  }
  for (; j < dst_w_; ++j) {
    const int first = x_.first[j];
    const uint16_t* w = &x_.weight[static_cast<size_t>(j) * kMaxTaps];
    const int n = x_.count[j];
    if (n <= 2) {
      out[j] = blend_pixel(src[first], src[second_[j]], n == 2 ? w[1] : 0);
    } else {
      out[j] = mix_taps(src + first, n, w, 1);
    }
  }
}

void Scaler::scale(const uint32_t* src, int src_w, int src_h, uint32_t* dst, int dst_w, int dst_h,
                   int dst_pitch) {
  if (src_w <= 0 || src_h <= 0 || dst_w <= 0 || dst_h <= 0) return;
  prepare(src_w, src_h, dst_w, dst_h);
  std::fill(row_of_.begin(), row_of_.end(), -1);
  const size_t bytes = static_cast<size_t>(dst_w) * 4;
  const uint32_t* across[kMaxTaps] = {};
  // Where each source row in rows_'s slots was scaled to: its slot, or, in the page, the
  // output row it went straight to (a row that writes no pixel past dst_w, the first time it
  // is shown whole); each output row is written once, so it holds the row to the end. The
  // window's output is a locked texture, which may be slow to read back: there the output is
  // only written.
#if defined(__EMSCRIPTEN__)
  const bool exact = octets_.empty();
#else
  const bool exact = false;
#endif
  const uint32_t* row_at[kMaxTaps] = {};
  for (int y = 0; y < dst_h; ++y) {
    const int first = y_.first[y];
    const int n = y_.count[y];
    uint32_t* out = dst + static_cast<size_t>(y) * dst_pitch;
    if (n == 1 && exact && row_of_[first % kMaxTaps] != first) {
      scale_row(src + static_cast<size_t>(first) * src_w, out);
      row_of_[first % kMaxTaps] = first;
      row_at[first % kMaxTaps] = out;
      continue;
    }
    for (int t = 0; t < n; ++t) {
      const int r = first + t;
      if (row_of_[r % kMaxTaps] != r) {
        uint32_t* slot = &rows_[static_cast<size_t>(r % kMaxTaps) * row_stride_];
        scale_row(src + static_cast<size_t>(r) * src_w, slot);
        row_of_[r % kMaxTaps] = r;
        row_at[r % kMaxTaps] = slot;
      }
      across[t] = row_at[r % kMaxTaps];
    }
    const uint16_t* w = &y_.weight[static_cast<size_t>(y) * kMaxTaps];
    if (n == 1) {
      std::memcpy(out, across[0], bytes);
    } else if (n == 2) {
      blend_rows(reinterpret_cast<const uint8_t*>(across[0]),
                 reinterpret_cast<const uint8_t*>(across[1]), w[1], reinterpret_cast<uint8_t*>(out),
                 bytes);
    } else {
      for (int x = 0; x < dst_w; ++x) {
        uint32_t px[kMaxTaps];
        for (int t = 0; t < n; ++t) px[t] = across[t][x];
        out[x] = mix_taps(px, n, w, 1);
      }
    }
  }
}

}  // namespace pc
