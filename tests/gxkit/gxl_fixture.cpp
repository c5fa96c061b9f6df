#include "tests/gxkit/gxl_fixture.h"

#include <cstring>

namespace gxtest {

std::vector<uint8_t> plane_lines(int w, int h, const PixelFn& pixel, int planes, int bits,
                                 int bplin) {
  std::vector<uint8_t> raw(static_cast<size_t>(h) * planes * bplin, 0);
  for (int y = 0; y < h; ++y) {
    for (int p = 0; p < planes; ++p) {
      uint8_t* line = raw.data() + (static_cast<size_t>(y) * planes + p) * bplin;
      for (int x = 0; x < w; ++x) {
        const uint8_t v = pixel(x, y);
        if (bits == 8) {
          line[x] = v;
        } else if (bits == 2) {
          line[x / 4] |= static_cast<uint8_t>((v & 3) << (6 - 2 * (x % 4)));
        } else if ((v >> p) & 1) {
          line[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
      }
    }
  }
  return raw;
}

std::vector<uint8_t> rle(const std::vector<uint8_t>& raw, size_t line_bytes) {
  std::vector<uint8_t> out;
  size_t i = 0;
  while (i < raw.size()) {
    size_t n = 1;
    const size_t limit = line_bytes ? (i / line_bytes + 1) * line_bytes : raw.size();
    while (i + n < limit && n < 63 && raw[i + n] == raw[i]) ++n;
    if (n > 1 || raw[i] >= 0xC0) out.push_back(static_cast<uint8_t>(0xC0 | n));
    out.push_back(raw[i]);
    i += n;
  }
  return out;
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
  if (bplin == 0) {
    bplin = (w * bits + 7) / 8;
    bplin += bplin & 1;
  }
  Pcx pcx;
  gx::PCXHEADER& hd = pcx.header;
  hd.manuf = 10;
  hd.hard = 5;
  hd.encod = 1;
  hd.bitpx = static_cast<uint8_t>(bits);
  hd.x2 = static_cast<uint16_t>(w - 1);
  hd.y2 = static_cast<uint16_t>(h - 1);
  hd.hres = hd.shres = static_cast<uint16_t>(w);
  hd.vres = hd.svres = static_cast<uint16_t>(h);
  for (int i = 0; i < 16; ++i) {
    hd.clrma[3 * i] = static_cast<uint8_t>(16 * i);
    hd.clrma[3 * i + 1] = static_cast<uint8_t>(255 - 16 * i);
    hd.clrma[3 * i + 2] = static_cast<uint8_t>(8 * i);
  }
  hd.nplanes = static_cast<uint8_t>(planes);
  hd.bplin = static_cast<uint16_t>(bplin);
  hd.palinfo = 1;
  pcx.data = rle(plane_lines(w, h, pixel, planes, bits, bplin),
                 runs_cross_lines ? 0 : static_cast<size_t>(bplin));
  return pcx;
}

std::vector<uint8_t> library(const std::vector<Entry>& entries, int count) {
  const size_t n = entries.size();
  std::vector<uint8_t> out(128 + 26 * n, 0);
  out[0] = 0x01;
  out[1] = 0xCA;
  const uint32_t stored = count >= 0 ? static_cast<uint32_t>(count) : static_cast<uint32_t>(n);
  out[94] = static_cast<uint8_t>(stored);
  out[95] = static_cast<uint8_t>(stored >> 8);
  uint32_t at = static_cast<uint32_t>(out.size());
  for (size_t i = 0; i < n; ++i) {
    const Entry& e = entries[i];
    uint8_t* d = out.data() + 128 + 26 * i;
    std::string name = e.raw_name;
    if (name.empty()) {
      name = std::string(12, ' ');
      name[8] = '.';
      const size_t dot = e.name.find('.');
      const std::string stem = e.name.substr(0, dot);
      const std::string ext = dot == std::string::npos ? "" : e.name.substr(dot + 1);
      for (size_t k = 0; k < stem.size() && k < 8; ++k)
        name[k] = static_cast<char>(toupper(stem[k]));
      for (size_t k = 0; k < ext.size() && k < 3; ++k)
        name[9 + k] = static_cast<char>(toupper(ext[k]));
    }
    std::memcpy(d + 1, name.data(), 12);
    const uint32_t offset = e.offset >= 0 ? static_cast<uint32_t>(e.offset) : at;
    const uint32_t size =
        e.size >= 0 ? static_cast<uint32_t>(e.size) : static_cast<uint32_t>(e.data.size());
    std::memcpy(d + 14, &offset, 4);
    std::memcpy(d + 18, &size, 4);
    at += static_cast<uint32_t>(e.data.size());
  }
  for (const Entry& e : entries) out.insert(out.end(), e.data.begin(), e.data.end());
  return out;
}

MemoryLibrary::MemoryLibrary(std::string name, std::vector<uint8_t> bytes)
    : name_(std::move(name)), bytes_(std::move(bytes)) {
  gx::set_memory_file(name_.c_str(), bytes_.data(), bytes_.size());
}

MemoryLibrary::~MemoryLibrary() {
  gx::set_memory_file(name_.c_str(), nullptr, 0);
}

uint8_t test_pattern(int x, int y) {
  if (y % 7 == 3) return static_cast<uint8_t>((x * 5 + y) & 15);  // busy rows
  return static_cast<uint8_t>(((x / 11) + (y / 5)) & 15);
}

}  // namespace gxtest
