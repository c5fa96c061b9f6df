/*
 * Turns a pixel function into picture bytes through the kit's own PCX and library writers. A
 * picture is first drawn into a row-major buffer, one byte a pixel, then encoded and split into
 * parts that can be joined again. Finished libraries are registered by name in memory.
 */
#include "tests/gxkit/gxl_fixture.h"

#include <cstring>

namespace gxtest {
namespace {

std::vector<uint8_t> drawn(int w, int h, const PixelFn& pixel) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px[static_cast<size_t>(y) * w + x] = pixel(x, y);
  return px;
}

}  // namespace

std::vector<uint8_t> plane_lines(int w, int h, const PixelFn& pixel, int planes, int bits,
                                 int bplin) {
  return gx::pcx_plane_lines(w, h, drawn(w, h, pixel).data(), planes, bits, bplin);
}

std::vector<uint8_t> Pcx::bytes() const {
  std::vector<uint8_t> out(sizeof header);
  std::memcpy(out.data(), &header, sizeof header);
  out.insert(out.end(), data.begin(), data.end());
  out.insert(out.end(), trailer.begin(), trailer.end());
  return out;
}

Pcx make_pcx(int w, int h, const PixelFn& pixel, int planes, int bits, int bplin,
             bool runs_cross_lines) {
  uint8_t palette[48];
  for (int i = 0; i < 16; ++i) {
    palette[3 * i] = static_cast<uint8_t>(16 * i);
    palette[3 * i + 1] = static_cast<uint8_t>(255 - 16 * i);
    palette[3 * i + 2] = static_cast<uint8_t>(8 * i);
  }
  gx::PcxLayout layout;
  layout.planes = planes;
  layout.bits = bits;
  layout.bplin = bplin;
  layout.runs_cross_lines = runs_cross_lines;
  const std::vector<uint8_t> file =
      gx::encode_pcx(w, h, drawn(w, h, pixel).data(), palette, layout);
  Pcx pcx;
  // The split falls right after the header and the trailer stays empty, so bytes() gives back the
  // encoder's output until a test changes a part.
  std::memcpy(&pcx.header, file.data(), sizeof pcx.header);
  pcx.data.assign(file.begin() + sizeof pcx.header, file.end());
  return pcx;
}

std::vector<uint8_t> library(const std::vector<Entry>& entries, int count) {
  gx::LibraryOptions options;
  // Zero is a real override; only a negative count keeps the writer's default.
  if (count >= 0) options.count = static_cast<uint16_t>(count);
  return gx::pack_library(entries, options);
}

MemoryLibrary::MemoryLibrary(std::string name, std::vector<uint8_t> bytes)
    : name_(std::move(name)), bytes_(std::move(bytes)) {
  // Uses the member, since the parameter has been moved from.
  gx::set_memory_file(name_.c_str(), bytes_.data(), bytes_.size());
}

MemoryLibrary::~MemoryLibrary() {
  gx::set_memory_file(name_.c_str(), nullptr, 0);
}

// Rows 3, 10, 17 and so on step the colour by 5 modulo 16, so neighbours always differ; other rows
// hold one colour for 11 pixels.
uint8_t test_pattern(int x, int y) {
  if (y % 7 == 3) return static_cast<uint8_t>((x * 5 + y) & 15);  // busy rows
  return static_cast<uint8_t>(((x / 11) + (y / 5)) & 15);
}

}  // namespace gxtest
