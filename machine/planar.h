// Planar to chunky: four bit planes, eight pixels a byte with the leftmost in bit 7, into one
// colour number a byte or one 0xAARRGGBB a pixel. The card's scan-out and the kit's colour
// numbers share these; they take the widest vector unit the processor has.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc::planar {

// spread[b] holds one byte per pixel of the plane byte b, leftmost pixel (bit 7) in the
// lowest byte, so that four planes combine into eight colour numbers with three shifts.
struct SpreadTable {
  uint64_t v[256] = {};
  constexpr SpreadTable() {
    for (int b = 0; b < 256; ++b) {
      uint64_t s = 0;
      for (int k = 0; k < 8; ++k) {
        if (b & (0x80 >> k)) s |= uint64_t{1} << (8 * k);
      }
      v[b] = s;
    }
  }
};
inline constexpr SpreadTable kSpread;

// Eight colour numbers of the plane bytes at one offset, one a byte, leftmost pixel lowest.
inline uint64_t combine(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
  return kSpread.v[b0] | (kSpread.v[b1] << 1) | (kSpread.v[b2] << 2) | (kSpread.v[b3] << 3);
}

// Colour numbers of `bytes` bytes of each plane: 8 * bytes of them.
void to_indices(const uint8_t* const planes[4], size_t bytes, uint8_t* out);

// The colour each number shows, laid out for the conversion; made once a frame.
struct ArgbTable {
  uint64_t pair[256];               // two neighbours, the left one's number in the low nibble
  alignas(32) uint8_t lane[3][32];  // blue, green, red of each number, twice over
};
ArgbTable make_argb_table(const uint32_t argb[16]);

// The same pixels as 0xAARRGGBB through `table`, whose colours are opaque.
void to_argb(const uint8_t* const planes[4], size_t bytes, const ArgbTable& table, uint32_t* out);

// The plain loops, one plane byte at a time: for the processors without the vector unit, the
// ends of lines, and the tests that hold the fast paths to them.
void to_indices_plain(const uint8_t* const planes[4], size_t bytes, uint8_t* out);
void to_argb_plain(const uint8_t* const planes[4], size_t bytes, const ArgbTable& table,
                   uint32_t* out);

// Whether to_indices and to_argb use the vector unit on this processor.
bool vectorised();

}  // namespace pc::planar
