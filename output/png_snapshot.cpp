/*
 * Encodes a picture of palette indices as PNG in memory and only then writes it out, so a failed
 * encoding never reaches the output file.
 */
#include "output/png_snapshot.h"

#include <vector>

#include "output/indexed_png.h"
#include "output/output_file.h"

namespace pc {

bool write_indexed_png(const std::string& path, int width, int height, const uint8_t* pixels,
                       const uint8_t palette[16][3], std::string* error, int base) {
  std::vector<uint8_t> bytes;
  // The palette's 16 rows lie back to back, so one pointer reaches all 48 bytes.
  const IndexedPicture picture{width, height, pixels, &palette[0][0], 16};
  if (!encode_indexed_png(picture, kPngFast, &bytes, error)) {
    *error = "cannot encode " + path + ": " + *error;
    return false;
  }
  return write_whole_file(path, bytes.data(), bytes.size(), error, base);
}

}  // namespace pc
