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

#include "graphics/graphics.h"
#include "graphics_state.h"

namespace pc::gfx {
namespace {

constexpr uint32_t kHeaderBytes = 4;
constexpr int kMaxLineBytes = 128;  // the library's widest line is 80 bytes

uint32_t row_bytes(uint32_t width) {
  return (width + 7) / 8;
}

uint32_t image_bytes(uint32_t width, uint32_t height) {
  return kHeaderBytes + 4 * row_bytes(width) * height;
}

// Eight pixels of a bit row starting at pixel `o` (which may be negative); pixels outside
// the row's `nbytes` bytes read as 0.
inline uint8_t bits8(const uint8_t* row, int nbytes, int o) {
  const int bi = o >> 3;
  const unsigned hi = (bi >= 0 && bi < nbytes) ? row[bi] : 0u;
  const unsigned lo = (bi + 1 >= 0 && bi + 1 < nbytes) ? row[bi + 1] : 0u;
  return static_cast<uint8_t>((((hi << 8) | lo) << (o & 7)) >> 8);
}

// One plane byte under `m` combined with the image's byte `v`; the operations work bit by
// bit, so each plane is done on its own.
inline uint8_t combine(uint8_t dst, uint8_t v, uint8_t m, int op) {
  switch (op) {
    case graphics::XOR_PUT:
      return static_cast<uint8_t>(dst ^ (v & m));
    case graphics::OR_PUT:
      return static_cast<uint8_t>(dst | (v & m));
    case graphics::AND_PUT:
      return static_cast<uint8_t>(dst & (v | ~m));
    case graphics::NOT_PUT:
      return static_cast<uint8_t>((dst & ~m) | (~v & m));
    default:
      return static_cast<uint8_t>((dst & ~m) | (v & m));
  }
}

}  // namespace
}  // namespace pc::gfx

namespace graphics {

using pc::gfx::GraphState;
using pc::gfx::state;

unsigned imagesize(int left, int top, int right, int bottom) {
  const int64_t w = std::llabs(static_cast<int64_t>(right) - left) + 1;
  const int64_t h = std::llabs(static_cast<int64_t>(bottom) - top) + 1;
  const int64_t bytes = 4 + 4 * ((w + 7) / 8) * h;
  return bytes >= 0x10000 ? 0xFFFFu : static_cast<unsigned>(bytes);
}

void getimage(int left, int top, int right, int bottom, void* bitmap) {
  pc::Machine& m = pc::gfx::begin_call();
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
  // The last byte of a row keeps no pixels beyond the width.
  const uint8_t tail = static_cast<uint8_t>(0xFF00u >> (((w - 1) & 7) + 1));
  if (left >= s.width || right < 0 || top >= s.height || bottom < 0) return;
  std::lock_guard<std::mutex> hold(m.video.lock());
  const pc::gfx::Planes pl = pc::gfx::planes(m);
  for (uint32_t row = 0; row < h; ++row) {
    const int y = top + static_cast<int>(row);
    if (y < 0 || y >= s.height) continue;  // outside the screen reads as colour 0
    uint8_t* dst = out + pc::gfx::kHeaderBytes + row * 4 * rb;
    const uint32_t line = pc::gfx::pixel_offset(s, 0, y);
    // A row whose bytes all lie on the line, as a saved area inside the screen has them,
    // takes each byte from two neighbours without asking where they lie.
    const int nbytes = s.width / 8;
    const int first = left >> 3;
    const int shift = left & 7;
    const bool inside = left >= 0 && first + static_cast<int>(rb) < nbytes;
    for (int k = 0; k < 4; ++k) {
      const uint8_t* src = pl.p[k] + line;
      uint8_t* to = dst + k * rb;
      if (inside) {
        const uint8_t* from = src + first;
        for (uint32_t j = 0; j < rb; ++j)
          to[j] = static_cast<uint8_t>((from[j] << shift) | (from[j + 1] >> (8 - shift)));
      } else {
        for (uint32_t j = 0; j < rb; ++j)
          to[j] = pc::gfx::bits8(src, nbytes, left + static_cast<int>(8 * j));
      }
      to[rb - 1] &= tail;
    }
  }
}

void putimage(int left, int top, const void* bitmap, int op) {
  pc::Machine& m = pc::gfx::begin_call();
  GraphState& s = state();
  if (!s.open || bitmap == nullptr) return;
  const auto* in = static_cast<const uint8_t*>(bitmap);
  const uint32_t w = in[0] | (in[1] << 8);
  const uint32_t h = in[2] | (in[3] << 8);
  const uint32_t rb = pc::gfx::row_bytes(w);
  // Image columns that land on the screen.
  const int c0 = static_cast<int>(std::clamp<int64_t>(-static_cast<int64_t>(left), 0, w));
  const int c1 = static_cast<int>(
      std::min<int64_t>(static_cast<int64_t>(w) - 1, static_cast<int64_t>(s.width) - 1 - left));
  // An image wholly off the screen still counts as one piece of work.
  if (c0 > c1) {
    pc::gfx::report_drawing(m, true);
    return;
  }
  const int x0 = left + c0;
  const int x1 = left + c1;
  pc::gfx::draw_and_report(m, [&](const pc::gfx::Planes& pl) {
    for (uint32_t row = 0; row < h; ++row) {
      const int64_t y = static_cast<int64_t>(top) + row;
      if (y < 0 || y >= s.height) continue;
      const uint8_t* src = in + pc::gfx::kHeaderBytes + row * 4 * rb;
      const uint32_t line = pc::gfx::pixel_offset(s, 0, static_cast<int>(y));
      const int b0 = x0 >> 3;
      const int b1 = x1 >> 3;
      const uint8_t first = static_cast<uint8_t>(0xFFu >> (x0 & 7));
      const uint8_t last = static_cast<uint8_t>(0xFF00u >> ((x1 & 7) + 1));
      for (int k = 0; k < 4; ++k) {
        // The image's bits are first shifted to the screen's byte grid in a buffer of their
        // own, so that the reads of the image never wait on writes to the planes.
        uint8_t shifted[pc::gfx::kMaxLineBytes + 1];
        for (int db = b0; db <= b1; ++db)
          shifted[db - b0] = pc::gfx::bits8(src + k * rb, static_cast<int>(rb), db * 8 - left);
        uint8_t* dst = pl.p[k] + line;
        for (int db = b0; db <= b1; ++db) {
          uint8_t mask = 0xFF;
          if (db == b0) mask &= first;
          if (db == b1) mask &= last;
          dst[db] = pc::gfx::combine(dst[db], shifted[db - b0], mask, op);
        }
      }
    }
    return true;
  });
}

}  // namespace graphics
