/*
 * Gives each pixel a colour number below 16 and fills the matching palette. Indexed input only has
 * its numbers checked and copied. RGB input is first numbered in the order its colours appear,
 * then renumbered if every colour is found in kStandard. Both outputs are cleared at the start, so
 * unused palette entries stay black; after a failure they must not be used.
 */
#include "tools/gxl/colours.h"

#include <algorithm>
#include <cstring>

namespace gxl {

namespace {

// The standard palette as RGB: EGA colours 0, 1, 2, 3, 4, 5, 20, 7, 56..63.
const uint8_t kStandard[48] = {
    0,  0,   0,   0,   0,   170, 0,   170, 0,  0,   170, 170, 170, 0,   0,   170,
    0,  170, 170, 85,  0,   170, 170, 170, 85, 85,  85,  85,  85,  255, 85,  255,
    85, 85,  255, 255, 255, 85,  85,  255, 85, 255, 255, 255, 85,  255, 255, 255,
};

}  // namespace

bool to_sixteen_colours(const PngPicture& png, std::vector<uint8_t>* indices, uint8_t palette[48],
                        std::string* error) {
  const size_t count = static_cast<size_t>(png.width) * png.height;
  std::memset(palette, 0, 48);
  indices->assign(count, 0);
  if (png.indexed) {
    for (size_t i = 0; i < count; ++i) {
      if (png.pixels[i] > 15) {
        *error = "uses palette index " + std::to_string(png.pixels[i]) + "; at most 16 colours";
        return false;
      }
      (*indices)[i] = png.pixels[i];
    }
    // A PNG palette may be shorter or longer than 16 colours; only the part that fits is copied.
    std::memcpy(palette, png.palette.data(), std::min<size_t>(48, png.palette.size()));
    return true;
  }
  std::vector<uint32_t> found;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* c = png.pixels.data() + 3 * i;
    const uint32_t rgb = (c[0] << 16) | (c[1] << 8) | c[2];
    size_t k = 0;
    while (k < found.size() && found[k] != rgb) ++k;
    if (k == found.size()) {
      if (found.size() == 16) {
        *error = "has more than 16 colours";
        return false;
      }
      found.push_back(rgb);
    }
    (*indices)[i] = static_cast<uint8_t>(k);
  }
  // Colours that are all standard ones keep their standard numbers.
  uint8_t standard_of[16] = {};
  bool all_standard = true;
  // The flag drops before each search and returns only on a match, so the first colour outside the
  // table ends the loop.
  for (size_t k = 0; k < found.size() && all_standard; ++k) {
    all_standard = false;
    for (int s = 0; s < 16; ++s) {
      const uint32_t rgb =
          (kStandard[3 * s] << 16) | (kStandard[3 * s + 1] << 8) | kStandard[3 * s + 2];
      if (rgb == found[k]) {
        standard_of[k] = static_cast<uint8_t>(s);
        all_standard = true;
        break;
      }
    }
  }
  if (all_standard) {
    // A picture that meets white before black has 0 and 1 here, which become 15 and 0.
    for (uint8_t& v : *indices) v = standard_of[v];
    std::memcpy(palette, kStandard, 48);
    return true;
  }
  for (size_t k = 0; k < found.size(); ++k) {
    palette[3 * k] = static_cast<uint8_t>(found[k] >> 16);
    palette[3 * k + 1] = static_cast<uint8_t>(found[k] >> 8);
    palette[3 * k + 2] = static_cast<uint8_t>(found[k]);
  }
  return true;
}

}  // namespace gxl
