// The PCX writer: plane lines, run-length encoding and the header of a version-5 picture.
#include <cstring>

#include "gxkit/library_format.h"

namespace gx {

// Pixels come in one byte each, rows `width` apart. Each row goes out as `planes` lines of `bplin`
// bytes, plane 0 first; `bplin` must have room for `width` pixels, as nothing here checks it.
std::vector<uint8_t> pcx_plane_lines(int width, int height, const uint8_t* pixels, int planes,
                                     int bits, int bplin) {
  // The zero fill matters: packed pixels are ORed in, and padding at a line's end is never
  // written.
  std::vector<uint8_t> raw(static_cast<size_t>(height) * planes * bplin, 0);
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = pixels + static_cast<size_t>(y) * width;
    for (int p = 0; p < planes; ++p) {
      uint8_t* line = raw.data() + (static_cast<size_t>(y) * planes + p) * bplin;
      for (int x = 0; x < width; ++x) {
        const uint8_t v = row[x];
        if (bits == 8) {
          line[x] = v;
        } else if (bits == 2) {
          // Leftmost pixel in the top bits: x = 5 with value 3 sets 0x30 in byte 1.
          line[x / 4] |= static_cast<uint8_t>((v & 3) << (6 - 2 * (x % 4)));
        } else if ((v >> p) & 1) {
          // Pixel 10 is bit 0x20 of byte 1.
          line[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
      }
    }
  }
  return raw;
}

std::vector<uint8_t> pcx_runs(const std::vector<uint8_t>& raw, size_t line_bytes) {
  std::vector<uint8_t> out;
  out.reserve(raw.size() / 2);
  size_t i = 0;
  while (i < raw.size()) {
    size_t n = 1;
    // Runs stop at the end of the current line: with 80-byte lines, i = 85 gives 160. A
    // `line_bytes` of 0 lets them go on across lines.
    const size_t limit = line_bytes ? (i / line_bytes + 1) * line_bytes : raw.size();
    while (i + n < limit && n < 63 && raw[i + n] == raw[i]) ++n;
    // A single byte that looks like a count is written as a run of one.
    if (n > 1 || raw[i] >= 0xC0) out.push_back(static_cast<uint8_t>(0xC0 | n));
    // A hundred equal bytes within the limit become FF v E5 v, runs of 63 and 37.
    out.push_back(raw[i]);
    i += n;
  }
  return out;
}

namespace {

int line_bytes(int width, const PcxLayout& layout) {
  if (layout.bplin > 0) return layout.bplin;
  const int bytes = (width * layout.bits + 7) / 8;
  // Rounded up to even: 100 one-bit pixels need 13 bytes and get 14.
  return bytes + (bytes & 1);
}

}  // namespace

PCXHEADER pcx_header(int width, int height, const uint8_t palette[48], const PcxLayout& layout) {
  const int screen_w = layout.screen_width > 0 ? layout.screen_width : width;
  const int screen_h = layout.screen_height > 0 ? layout.screen_height : height;
  PCXHEADER h;
  h.manuf = 10;
  h.hard = 5;
  h.encod = 1;
  h.bitpx = static_cast<uint8_t>(layout.bits);
  // The corner is inclusive, so a width of 640 stores 639.
  h.x2 = static_cast<uint16_t>(width - 1);
  h.y2 = static_cast<uint16_t>(height - 1);
  h.hres = h.shres = static_cast<uint16_t>(screen_w);
  h.vres = h.svres = static_cast<uint16_t>(screen_h);
  std::memcpy(h.clrma, palette, sizeof h.clrma);
  h.nplanes = static_cast<uint8_t>(layout.planes);
  h.bplin = static_cast<uint16_t>(line_bytes(width, layout));
  h.palinfo = 1;
  return h;
}

std::vector<uint8_t> encode_pcx(int width, int height, const uint8_t* pixels,
                                const uint8_t palette[48], const PcxLayout& layout) {
  const PCXHEADER h = pcx_header(width, height, palette, layout);
  std::vector<uint8_t> out(sizeof h);
  std::memcpy(out.data(), &h, sizeof h);
  // Both calls take `bplin` from the header, so the data matches what a reader is told.
  const std::vector<uint8_t> runs =
      pcx_runs(pcx_plane_lines(width, height, pixels, layout.planes, layout.bits, h.bplin),
               layout.runs_cross_lines ? 0 : h.bplin);
  out.insert(out.end(), runs.begin(), runs.end());
  return out;
}

}  // namespace gx
