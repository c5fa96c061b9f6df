/*
 * Builds a picture library on disk for tests: each picture's pixel function is sampled row by row
 * into a buffer, encoded as a PCX, packed with the others and written out as one file.
 */
#include "tests/shell/picture_library.h"

#include <fstream>

#include "gxkit/library_format.h"

namespace shelltest {

std::vector<uint8_t> pcx_bytes(const Picture& picture) {
  std::vector<uint8_t> px(static_cast<size_t>(picture.w) * picture.h);
  for (int y = 0; y < picture.h; y++)
    for (int x = 0; x < picture.w; x++)
      px[static_cast<size_t>(y) * picture.w + x] = picture.pixel(x, y);
  // The program never loads a picture's palette; these stay black.
  const uint8_t palette[48] = {};
  gx::PcxLayout layout;
  layout.screen_width = 640;
  layout.screen_height = 480;
  return gx::encode_pcx(picture.w, picture.h, px.data(), palette, layout);
}

void write_library(const std::filesystem::path& file, const std::vector<Picture>& pictures) {
  std::vector<gx::LibraryEntry> entries;
  for (const Picture& p : pictures) entries.push_back({p.name, pcx_bytes(p)});
  const std::vector<uint8_t> out = gx::pack_library(entries);
  // Binary mode keeps bytes that look like line ends unchanged; the temporary stream closes with
  // this statement, so the data is flushed before the function returns.
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
}

}  // namespace shelltest
