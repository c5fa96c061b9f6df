// Any PNG brought down to the 16 colour numbers and the palette of a 16-colour PCX.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/gxl/png_io.h"

namespace gxl {

// Reduces a PNG to at most 16 colour numbers and their palette. An indexed PNG keeps its
// indices and palette; an RGB one whose colours all belong to the standard 16-colour palette
// takes the standard numbers, otherwise the colours are numbered as they are first met.
bool to_sixteen_colours(const PngPicture& png, std::vector<uint8_t>* indices, uint8_t palette[48],
                        std::string* error);

}  // namespace gxl
