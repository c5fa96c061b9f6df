// Writes the program's icon for the desktop: OUTDIR/NxN/apps/tessellon.png at the usual sizes,
// as indexed 16-colour PNGs drawn by the window's own icon code.
#include <cstdio>
#include <filesystem>
#include <string>

#include "icon.h"
#include "output/png_snapshot.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: tess_make_icons OUTDIR\n");
    return 2;
  }
  uint8_t palette[16][3];
  pc::sdl::icon_palette(palette);
  for (int size : {16, 32, 48, 64, 128, 256}) {
    const std::string n = std::to_string(size);
    const std::filesystem::path dir = std::filesystem::path(argv[1]) / (n + "x" + n) / "apps";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::string error;
    if (ec || !pc::write_indexed_png((dir / "tessellon.png").string(), size, size,
                                     pc::sdl::draw_icon(size).data(), palette, &error)) {
      std::fprintf(stderr, "tess_make_icons: %s\n", ec ? ec.message().c_str() : error.c_str());
      return 1;
    }
  }
  return 0;
}
