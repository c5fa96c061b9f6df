// The program's own icon, drawn by code like the book's pictures: a Hilbert curve, the last
// demonstration's figure, in yellow on the card's blue, in the 16 standard colours.
#pragma once

#include <cstdint>
#include <vector>

namespace pc::sdl {

constexpr uint8_t kIconPaper = 1;  // blue
constexpr uint8_t kIconInk = 14;   // yellow

// `size` x `size` colour numbers, row by row (size a multiple of 16, 16 to 512).
std::vector<uint8_t> draw_icon(int size);

// The RGB each colour number shows with the standard palette.
void icon_palette(uint8_t rgb[16][3]);

}  // namespace pc::sdl
