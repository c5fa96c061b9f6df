// PNG files for the library tool: any PNG read as palette indices or as RGB.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gxl {

struct PngPicture {
  int width = 0;
  int height = 0;
  bool indexed = false;
  std::vector<uint8_t> pixels;   // indexed: one index a pixel; otherwise red, green, blue
  std::vector<uint8_t> palette;  // indexed: red, green, blue per entry
};

// The reason a picture of this size is not to be decoded, or empty.
using SizeRefusal = std::string (*)(uint32_t width, uint32_t height);

// False with `error` set when the file cannot be read as a PNG, or `refuse` turns its size
// down (asked before any pixel is decoded).
bool read_png(const std::string& path, SizeRefusal refuse, PngPicture* out, std::string* error);

}  // namespace gxl
