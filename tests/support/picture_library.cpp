/*
 * Turns pictures given as pixel functions into PCX bytes, packs those into a library, and runs the
 * program on it. The library is written as iter.gxl into a fresh folder that becomes the child's
 * working folder, and the folder is deleted once the run has ended.
 */
#include "tests/support/picture_library.h"

#include <stdlib.h>

#include <fstream>

#include "gxkit/library_format.h"

namespace shelltest {

std::vector<uint8_t> pcx_bytes(const Picture& picture) {
  // One byte a pixel, row by row: with w = 4, pixel (1, 2) is byte 2 * 4 + 1 = 9.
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

std::vector<uint8_t> library_bytes(const std::vector<Picture>& pictures) {
  std::vector<gx::LibraryEntry> entries;
  for (const Picture& p : pictures) entries.push_back({p.name, pcx_bytes(p)});
  return gx::pack_library(entries);
}

void write_library(const std::filesystem::path& file, const std::vector<Picture>& pictures) {
  const std::vector<uint8_t> out = library_bytes(pictures);
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
}

scenario::Run run_on_library(const std::vector<Picture>& pictures,
                             const std::vector<std::string>& args, const std::string& keys,
                             scenario::RunOptions options) {
  // mkdtemp overwrites the X's in place, so dir names the real folder only after the call.
  std::string dir = (std::filesystem::temp_directory_path() / "tess-library-XXXXXX").string();
  if (::mkdtemp(dir.data()) == nullptr) {
    ADD_FAILURE() << "cannot make a folder for the library";
    return {};
  }
  write_library(std::filesystem::path(dir) / "iter.gxl", pictures);
  options.cwd = dir;
  scenario::Run run = scenario::run_tessellon(args, keys, options);
  // With an error code, a failed removal does not throw and the run's result still reaches the
  // test.
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return run;
}

}  // namespace shelltest
