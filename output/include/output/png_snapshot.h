// Writes the screen as shown into an 8-bit indexed PNG: pixel values are colour numbers and
// the palette is what each number shows, with fixed compression so that runs compare byte
// for byte.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

// `pixels` holds width x height colour numbers 0..15, row by row.
bool write_indexed_png(const std::string& path, int width, int height, const uint8_t* pixels,
                       const uint8_t palette[16][3], std::string* error);

}  // namespace pc
