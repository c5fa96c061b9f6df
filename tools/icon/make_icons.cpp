// Writes the program's icon for the desktop: OUTDIR/NxN/apps/tessellon.png at the usual sizes,
// as indexed 16-colour PNGs drawn by the window's own icon code; and with a second folder, the
// page's icons there: icon-192.png and icon-512.png, and icon-maskable-512.png, the curve
// drawn smaller on paper to the edges, inside the circle a launcher's mask always keeps.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "icon.h"
#include "output/png_snapshot.h"

namespace {

// A maskable icon of `size`: the launcher may cut it to any shape that holds the centred
// circle of 40% of the size in radius, so the curve, drawn at 9/16 of the size, sits inside
// that circle (its corners at 0.37 of the size from the centre) on paper to the edges.
std::vector<uint8_t> maskable_icon(int size) {
  const int inner = size * 9 / 16;
  const std::vector<uint8_t> curve = pc::sdl::draw_icon(inner);
  std::vector<uint8_t> px(static_cast<size_t>(size) * size, pc::sdl::kIconPaper);
  const int at = (size - inner) / 2;
  for (int y = 0; y < inner; ++y) {
    for (int x = 0; x < inner; ++x) {
      px[static_cast<size_t>(y + at) * size + x + at] = curve[static_cast<size_t>(y) * inner + x];
    }
  }
  return px;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: tess_make_icons OUTDIR [PAGEDIR]\n");
    return 2;
  }
  uint8_t palette[16][3];
  pc::sdl::icon_palette(palette);
  if (argc == 3) {
    struct PageIcon {
      const char* name;
      int size;
      std::vector<uint8_t> px;
    };
    const PageIcon icons[] = {{"icon-192.png", 192, pc::sdl::draw_icon(192)},
                              {"icon-512.png", 512, pc::sdl::draw_icon(512)},
                              {"icon-maskable-512.png", 512, maskable_icon(512)}};
    std::error_code ec;
    std::filesystem::create_directories(argv[2], ec);
    for (const PageIcon& icon : icons) {
      std::string error;
      if (ec || !pc::write_indexed_png((std::filesystem::path(argv[2]) / icon.name).string(),
                                       icon.size, icon.size, icon.px.data(), palette, &error)) {
        std::fprintf(stderr, "tess_make_icons: %s\n", ec ? ec.message().c_str() : error.c_str());
        return 1;
      }
    }
  }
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
