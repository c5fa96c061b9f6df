// tess_picgen OUTDIR [--previews]: draws every picture of the book into OUTDIR/<name>.png,
// with OUTDIR/sheet.png showing all of them, and with --previews the screens as the program
// shows them in OUTDIR/preview/.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/pictures/canvas.h"
#include "tools/pictures/pictures.h"
#include "tools/pictures/png_out.h"

namespace {

// All pictures side by side at full size, each under its name; the race pictures use
// palette entries 16 to 31 so both palettes show true.
bool write_sheet(const std::string& path, const std::vector<pics::Canvas>& all) {
  using namespace pics;
  const int cols = 3, cell_w = 660, label = 20;
  std::vector<int> row_h;
  for (size_t i = 0; i < all.size(); i += cols) {
    int h = 0;
    for (size_t j = i; j < std::min(all.size(), i + cols); ++j) h = std::max(h, all[j].h);
    row_h.push_back(h + label + 12);
  }
  int W = cols * cell_w + 10, H = 10;
  for (int h : row_h) H += h;
  Canvas labels(W, H, 8);
  std::vector<uint8_t> px(labels.px);
  int y = 10;
  for (size_t i = 0; i < all.size(); ++i) {
    int col = static_cast<int>(i % cols);
    if (i > 0 && col == 0) y += row_h[i / cols - 1];
    int x = 10 + col * cell_w;
    const auto& pic = pics::book()[i];
    std::string name = pic.entry + "  " + std::to_string(all[i].w) + "x" + std::to_string(all[i].h);
    text(labels, x, y + 4, name, 15);
    uint8_t offset = (all[i].pal == standard_palette()) ? 0 : 16;
    for (int yy = 0; yy < all[i].h; ++yy)
      for (int xx = 0; xx < all[i].w; ++xx)
        labels.px[(y + label + yy) * W + x + xx] =
            static_cast<uint8_t>(all[i].get(xx, yy) + offset);
  }
  std::vector<Rgb> pal(standard_palette().begin(), standard_palette().end());
  pal.insert(pal.end(), race_palette().begin(), race_palette().end());
  return write_png_wide(path, W, H, labels.px, pal);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: tess_picgen OUTDIR [--previews]\n");
    return 2;
  }
  std::string dir = argv[1];
  bool previews = argc > 2 && std::strcmp(argv[2], "--previews") == 0;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  std::vector<pics::Canvas> all;
  for (const auto& pic : pics::book()) {
    all.push_back(pic.draw());
    if (!pics::write_png(dir + "/" + pic.stem + ".png", all.back())) return 1;
  }
  if (!write_sheet(dir + "/sheet.png", all)) return 1;
  if (previews) {
    std::filesystem::create_directories(dir + "/preview", ec);
    pics::write_previews(dir + "/preview");
  }
  return 0;
}
