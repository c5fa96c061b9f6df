// 16-colour PCX files as the book's library holds them: version 5, 4 planes of 1 bit,
// run-length encoded, the palette in the header.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/gxl/png_io.h"

namespace gxl {

// Pixel values 0..15, one a byte, row after row; `palette` 16 x red, green, blue.
std::vector<uint8_t> encode_pcx16(int width, int height, const std::vector<uint8_t>& pixels,
                                  const uint8_t palette[48], int screen_width, int screen_height);

// Reduces a PNG to at most 16 colour numbers and their palette. An indexed PNG keeps its
// indices and palette; an RGB one whose colours all belong to the standard 16-colour palette
// takes the standard numbers, otherwise the colours are numbered as they are first met.
bool to_sixteen_colours(const PngPicture& png, std::vector<uint8_t>* indices, uint8_t palette[48],
                        std::string* error);

}  // namespace gxl
