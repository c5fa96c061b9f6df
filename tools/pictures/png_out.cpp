/*
 * Flattens the palette to r, g, b byte triples, encodes the PNG in memory, then writes it to disk;
 * the canvas version hands its own pixels and palette to the general one.
 */
#include "tools/pictures/png_out.h"

#include <cstdio>

#include "output/indexed_png.h"
#include "output/output_file.h"

namespace pics {

bool write_png_wide(const std::string& path, int w, int h, const std::vector<uint8_t>& px,
                    const std::vector<Rgb>& palette) {
  std::vector<uint8_t> rgb;
  for (const Rgb& c : palette) rgb.insert(rgb.end(), {c.r, c.g, c.b});
  const pc::IndexedPicture picture{w, h, px.data(), rgb.data(), static_cast<int>(palette.size())};
  std::vector<uint8_t> png;
  std::string error;
  // The || stops at the first failure, so nothing is written to path unless encoding succeeded,
  // and error holds the message of the step that failed.
  if (!pc::encode_indexed_png(picture, pc::kPngSmall, &png, &error) ||
      !pc::write_whole_file(path, png.data(), png.size(), &error)) {
    std::fprintf(stderr, "tess_picgen: %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  return true;
}

bool write_png(const std::string& path, const Canvas& c) {
  return write_png_wide(path, c.w, c.h, c.px, std::vector<Rgb>(c.pal.begin(), c.pal.end()));
}

}  // namespace pics
