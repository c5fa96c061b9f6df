// Indexed PNG output of a canvas: pixels holding colour numbers, with the canvas's
// palette (or a longer one for sheets that mix palettes).
#pragma once

#include <string>
#include <vector>

#include "tools/pictures/canvas.h"

namespace pics {

bool write_png(const std::string& path, const Canvas& c);
bool write_png_wide(const std::string& path, int w, int h, const std::vector<uint8_t>& px,
                    const std::vector<Rgb>& palette);

}  // namespace pics
