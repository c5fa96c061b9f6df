#include "tests/support/picture_library.h"

#include <stdlib.h>

#include <cctype>
#include <fstream>

namespace shelltest {
namespace {

void put16(std::vector<uint8_t>& out, size_t at, unsigned v) {
  out[at] = static_cast<uint8_t>(v & 0xFF);
  out[at + 1] = static_cast<uint8_t>(v >> 8);
}

void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; i++) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// "menu2.pcx" -> "MENU2   .PCX"
std::string entry_name(const std::string& name) {
  std::string base = name, ext;
  if (auto dot = name.find('.'); dot != std::string::npos) {
    base = name.substr(0, dot);
    ext = name.substr(dot + 1);
  }
  base.resize(8, ' ');
  ext.resize(3, ' ');
  std::string out = base + "." + ext;
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

std::vector<uint8_t> pcx_bytes(const Picture& picture) {
  const int bplin = ((picture.w + 7) / 8 + 1) & ~1;
  std::vector<uint8_t> out(128, 0);
  out[0] = 10;
  out[1] = 5;
  out[2] = 1;
  out[3] = 1;
  put16(out, 8, static_cast<unsigned>(picture.w - 1));
  put16(out, 10, static_cast<unsigned>(picture.h - 1));
  put16(out, 12, 640);
  put16(out, 14, 480);
  out[65] = 4;
  put16(out, 66, static_cast<unsigned>(bplin));
  put16(out, 68, 1);
  put16(out, 70, 640);
  put16(out, 72, 480);
  std::vector<uint8_t> line(static_cast<size_t>(bplin));
  for (int y = 0; y < picture.h; y++) {
    for (int plane = 0; plane < 4; plane++) {
      std::fill(line.begin(), line.end(), 0);
      for (int x = 0; x < picture.w; x++) {
        if ((picture.pixel(x, y) >> plane) & 1)
          line[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
      for (size_t i = 0; i < line.size();) {
        size_t run = 1;
        while (i + run < line.size() && run < 63 && line[i + run] == line[i]) run++;
        if (run > 1 || line[i] >= 0xC0) out.push_back(static_cast<uint8_t>(0xC0 | run));
        out.push_back(line[i]);
        i += run;
      }
    }
  }
  return out;
}

std::vector<uint8_t> library_bytes(const std::vector<Picture>& pictures) {
  const size_t n = pictures.size();
  std::vector<uint8_t> out(128 + 26 * n, 0);
  out[0] = 0x01;
  out[1] = 0xCA;
  put16(out, 94, static_cast<unsigned>(n));
  for (size_t i = 0; i < n; i++) {
    const std::vector<uint8_t> data = pcx_bytes(pictures[i]);
    const size_t entry = 128 + 26 * i;
    const std::string name = entry_name(pictures[i].name);
    for (size_t c = 0; c < 12; c++) out[entry + 1 + c] = static_cast<uint8_t>(name[c]);
    put32(out, entry + 14, static_cast<uint32_t>(out.size()));
    put32(out, entry + 18, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
  }
  return out;
}

void write_library(const std::filesystem::path& file, const std::vector<Picture>& pictures) {
  const std::vector<uint8_t> out = library_bytes(pictures);
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
}

scenario::Run run_on_library(const std::vector<Picture>& pictures,
                             const std::vector<std::string>& args, const std::string& keys,
                             scenario::RunOptions options) {
  std::string dir = (std::filesystem::temp_directory_path() / "tess-library-XXXXXX").string();
  if (::mkdtemp(dir.data()) == nullptr) {
    ADD_FAILURE() << "cannot make a folder for the library";
    return {};
  }
  write_library(std::filesystem::path(dir) / "iter.gxl", pictures);
  options.cwd = dir;
  scenario::Run run = scenario::run_tessellon(args, keys, options);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return run;
}

}  // namespace shelltest
