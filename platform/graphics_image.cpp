// Saved screen areas of the graphics library: imagesize, getimage and putimage.
//
// A saved image is a 4-byte header and the pixel rows, plane by plane:
//
//   bytes 0-1   width in pixels (little-endian)
//   bytes 2-3   height in pixels
//   then        for each row: plane 0, 1, 2, 3, each (width + 7) / 8 bytes, the first
//               pixel of the row in the high bit of its first byte
//
// Sizes of 64 KiB or more cannot be handed out in one DOS block, so imagesize answers 0xFFFF
// for them, and getimage refuses them rather than write past the block the caller took.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "platform/dos.h"
#include "platform/graphics_state.h"

namespace pc::gfx {
namespace {

constexpr uint32_t kHeaderBytes = 4;

uint32_t row_bytes(uint32_t width) {
  return (width + 7) / 8;
}

uint32_t image_bytes(uint32_t width, uint32_t height) {
  return kHeaderBytes + 4 * row_bytes(width) * height;
}

uint8_t combine(uint8_t dst, uint8_t src, int op) {
  switch (op) {
    case dos::XOR_PUT:
      return dst ^ src;
    case dos::OR_PUT:
      return dst | src;
    case dos::AND_PUT:
      return dst & src;
    case dos::NOT_PUT:
      return static_cast<uint8_t>(~src & 15);
    default:
      return src;
  }
}

}  // namespace
}  // namespace pc::gfx

namespace dos {

using pc::gfx::GraphState;
using pc::gfx::state;

unsigned imagesize(int left, int top, int right, int bottom) {
  const int64_t w = std::llabs(static_cast<int64_t>(right) - left) + 1;
  const int64_t h = std::llabs(static_cast<int64_t>(bottom) - top) + 1;
  const int64_t bytes = 4 + 4 * ((w + 7) / 8) * h;
  return bytes >= 0x10000 ? 0xFFFFu : static_cast<unsigned>(bytes);
}

void getimage(int left, int top, int right, int bottom, void* bitmap) {
  pc::gfx::begin_call();
  GraphState& s = state();
  if (!s.open || bitmap == nullptr) return;
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  if (imagesize(left, top, right, bottom) == 0xFFFFu) return;
  const uint32_t w = static_cast<uint32_t>(right - left + 1);
  const uint32_t h = static_cast<uint32_t>(bottom - top + 1);
  auto* out = static_cast<uint8_t*>(bitmap);
  out[0] = static_cast<uint8_t>(w);
  out[1] = static_cast<uint8_t>(w >> 8);
  out[2] = static_cast<uint8_t>(h);
  out[3] = static_cast<uint8_t>(h >> 8);
  const uint32_t rb = pc::gfx::row_bytes(w);
  std::fill(out + pc::gfx::kHeaderBytes, out + pc::gfx::image_bytes(w, h), 0);
  std::lock_guard<std::mutex> hold(pc::machine().video.lock());
  const pc::gfx::Planes pl = pc::gfx::planes();
  for (uint32_t row = 0; row < h; ++row) {
    uint8_t* dst = out + pc::gfx::kHeaderBytes + row * 4 * rb;
    const int y = top + static_cast<int>(row);
    for (uint32_t col = 0; col < w; ++col) {
      const int x = left + static_cast<int>(col);
      if (!pc::gfx::on_screen(s, x, y)) continue;  // outside the screen reads as colour 0
      const uint8_t c = pc::gfx::read_pixel(pl, s, x, y);
      const uint8_t m = static_cast<uint8_t>(0x80u >> (col & 7));
      for (int k = 0; k < 4; ++k)
        if (c & (1 << k)) dst[k * rb + col / 8] |= m;
    }
  }
}

void putimage(int left, int top, const void* bitmap, int op) {
  pc::gfx::begin_call();
  GraphState& s = state();
  if (!s.open || bitmap == nullptr) return;
  const auto* in = static_cast<const uint8_t*>(bitmap);
  const uint32_t w = in[0] | (in[1] << 8);
  const uint32_t h = in[2] | (in[3] << 8);
  const uint32_t rb = pc::gfx::row_bytes(w);
  {
    std::lock_guard<std::mutex> hold(pc::machine().video.lock());
    const pc::gfx::Planes pl = pc::gfx::planes();
    for (uint32_t row = 0; row < h; ++row) {
      const int y = top + static_cast<int>(row);
      if (y < 0 || y >= s.height) continue;
      const uint8_t* src = in + pc::gfx::kHeaderBytes + row * 4 * rb;
      for (uint32_t col = 0; col < w; ++col) {
        const int x = left + static_cast<int>(col);
        if (x < 0 || x >= s.width) continue;
        const int sh = 7 - static_cast<int>(col & 7);
        uint8_t c = 0;
        for (int k = 0; k < 4; ++k)
          c |= static_cast<uint8_t>(((src[k * rb + col / 8] >> sh) & 1) << k);
        if (op != COPY_PUT && op != NOT_PUT)
          c = pc::gfx::combine(pc::gfx::read_pixel(pl, s, x, y), c, op);
        else
          c = pc::gfx::combine(0, c, op);
        pc::gfx::plot(pl, s, x, y, c, false);
      }
    }
  }
  pc::gfx::report_work(1);
}

}  // namespace dos
