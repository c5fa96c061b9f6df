#include "output/png_snapshot.h"

#include <numeric>
#include <vector>

#include "output/indexed_png.h"
#include "output/output_file.h"

namespace pc {

bool write_indexed_png(const std::string& path, int width, int height, const uint8_t* pixels,
                       const uint8_t palette[16][3], std::string* error, int base) {
  std::vector<uint8_t> bytes;
  IndexedPicture picture{width, height, pixels, &palette[0][0], 16};
  // Every mode fills a 4:3 screen: a pixel is 4h / 3w as wide as it is tall.
  const int across = 4 * height;
  const int down = 3 * width;
  const int common = std::gcd(across, down);
  if (common > 0) {
    picture.aspect_x = across / common;
    picture.aspect_y = down / common;
  }
  if (!encode_indexed_png(picture, kPngFast, &bytes, error)) {
    *error = "cannot encode " + path + ": " + *error;
    return false;
  }
  return write_whole_file(path, bytes.data(), bytes.size(), error, base);
}

}  // namespace pc
