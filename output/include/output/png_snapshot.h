// Writes the screen as shown into a 4-bit indexed PNG: pixel values are colour numbers and
// the palette is what each number shows, at zlib's fastest level, the same bytes every run;
// its pHYs gives the pixel's shape on the 4:3 screen (35:48 in 640 x 350).
#pragma once

#include <fcntl.h>

#include <cstdint>
#include <string>

namespace pc {

// `pixels` holds width x height colour numbers 0..15, row by row. A relative `path` is taken
// from the folder `base`.
bool write_indexed_png(const std::string& path, int width, int height, const uint8_t* pixels,
                       const uint8_t palette[16][3], std::string* error, int base = AT_FDCWD);

}  // namespace pc
