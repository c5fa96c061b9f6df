// Speed of the kit on the book's pictures: decoding a 640 x 480 16-colour library entry into
// a virtual picture (its peer, Pillow, runs beside it in bench/figures.py); the plain copy of a
// full-screen virtual picture to the screen; and the whole picture display of a full-screen
// picture.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "gxkit/gxkit.h"
#include "gxkit/library_format.h"
#include "machine/machine.h"
#include "program.h"
#include "tests/support/fake_backend.h"

namespace {

pc::testing::FakeBackend g_backend;

// A picture like the book's boards: flat fields, framed panels, lettering-sized detail.
uint8_t board_pixel(int x, int y) {
  if (x < 8 || y < 8 || x >= 632 || y >= 472) return 1;
  const int px = (x - 8) / 156, py = (y - 8) / 116;
  const int lx = (x - 8) % 156, ly = (y - 8) % 116;
  if (lx < 3 || ly < 3) return 15;
  if (ly > 90 && ly < 104 && lx > 10 && lx < 140) return ((lx / 2 + ly / 3) % 3) ? 14 : 0;
  if ((lx - 78) * (lx - 78) + (ly - 45) * (ly - 45) < 900) return uint8_t(2 + (px + py) % 12);
  return uint8_t(8 + (px * 3 + py) % 4);
}

// The picture as a library file in the temp folder, and the same PCX on its own beside it.
struct Files {
  std::string library;
  std::string pcx;
};

const Files& files() {
  static Files f = [] {
    std::vector<uint8_t> px(640 * 480);
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) px[size_t(y) * 640 + x] = board_pixel(x, y);
    uint8_t palette[48];
    for (int i = 0; i < 48; ++i) palette[i] = uint8_t(i * 5);
    const std::vector<uint8_t> pcx = gx::encode_pcx(640, 480, px.data(), palette);
    const std::vector<uint8_t> lib = gx::pack_library({{"board1.pcx", pcx}});
    const auto dir = std::filesystem::temp_directory_path();
    Files out{(dir / "bench_gxkit.gxl").string(), (dir / "bench_gxkit.pcx").string()};
    for (const auto& [path, bytes] : {std::pair{out.library, lib}, std::pair{out.pcx, pcx}}) {
      std::FILE* file = std::fopen(path.c_str(), "wb");
      std::fwrite(bytes.data(), 1, bytes.size(), file);
      std::fclose(file);
    }
    return out;
  }();
  return f;
}

uint8_t g_buffer[24576];

// Decodes entry `name` of the library at `lib_path` into one 640 x 480 virtual picture, again
// and again; `pcx` is the same picture as a file of its own, for its size.
void decode_loop(benchmark::State& state, const std::string& lib_path, const char* name,
                 const std::string& pcx, const char* missing) {
  gx::GXLIB lib;
  if (pcx.empty() || gx::GXOPENLIB(1, lib_path.c_str(), &lib, nullptr, 0) != 0) {
    state.SkipWithError(missing);
    return;
  }
  gx::GXSETBUFFER(g_buffer, sizeof g_buffer);
  gx::GXHEADER vh;
  gx::GXCREATEVIRTUAL(0, &vh, 7, 640, 480);
  for (auto _ : state) {
    if (gx::PCXLIBVIRTUAL(&lib, name, &vh, 0, 0) != 0) state.SkipWithError("decode");
    benchmark::DoNotOptimize(vh.vptr[1000]);
  }
  state.counters["file_bytes"] = double(std::filesystem::file_size(pcx));
  gx::GXDESTROYVIRTUAL(&vh);
  gx::GXCLOSELIB(&lib);
}

void BM_DecodeEntry640x480x16(benchmark::State& state) {
  decode_loop(state, files().library, "board1.pcx", files().pcx, "library not written");
}
BENCHMARK(BM_DecodeEntry640x480x16)->Unit(benchmark::kMillisecond);

// The program's whole picture load: header, new virtual picture, decode, release.
void BM_LibImage640x480x16(benchmark::State& state) {
  gx::GXLIB lib;
  gx::GXOPENLIB(1, files().library.c_str(), &lib, nullptr, 0);
  gx::GXSETBUFFER(g_buffer, sizeof g_buffer);
  for (auto _ : state) {
    gx::GXHEADER vh;
    if (gx::PCXLIBIMAGE(0, &lib, "board1.pcx", &vh, -1) != 7) state.SkipWithError("load");
    gx::PCXFREEIMAGE(&vh);
  }
  gx::GXCLOSELIB(&lib);
}
BENCHMARK(BM_LibImage640x480x16)->Unit(benchmark::kMillisecond);

// The book's own opening picture, when the build has made iter.gxl.
const std::string& book_pcx() {
  static std::string path = [] {
    const std::string lib_path = std::string(TESS_BINARY_DIR) + "/iter.gxl";
    gx::GXLIB lib;
    if (gx::GXOPENLIB(1, lib_path.c_str(), &lib, nullptr, 0) != 0) return std::string();
    gx::GXLIBENTRY e;
    std::string out;
    if (gx::GXOPENFILE(&lib, "dots1.pcx", &e) >= 0) {
      std::vector<uint8_t> bytes(e.size);
      std::FILE* in = std::fopen(lib_path.c_str(), "rb");
      if (in != nullptr && std::fseek(in, long(e.offset), SEEK_SET) == 0 &&
          std::fread(bytes.data(), 1, bytes.size(), in) == bytes.size()) {
        out = (std::filesystem::temp_directory_path() / "bench_gxkit_dots1.pcx").string();
        std::FILE* f = std::fopen(out.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
      }
      if (in != nullptr) std::fclose(in);
    }
    gx::GXCLOSELIB(&lib);
    return out;
  }();
  return path;
}

void BM_DecodeBookOpening(benchmark::State& state) {
  decode_loop(state, std::string(TESS_BINARY_DIR) + "/iter.gxl", "dots1.pcx", book_pcx(),
              "iter.gxl not built");
}
BENCHMARK(BM_DecodeBookOpening)->Unit(benchmark::kMillisecond);

void BM_CopyFullScreen640x480(benchmark::State& state) {
  g_backend.cycles_per_read = 1;  // time is a counter
  pc::machine().attach(&g_backend);
  pc::machine().set_mode(0x12);
  gx::GXSETDISPLAY(7);
  gx::GXHEADER vh;
  gx::GXCREATEVIRTUAL(0, &vh, 7, 640, 480);
  for (size_t i = 0; i < size_t{80} * 4 * 480; ++i) vh.vptr[i] = uint8_t(i * 37);
  const int16_t x = int16_t(state.range(0));
  for (auto _ : state) {
    if (gx::GXVIRTUALDISPLAY(&vh, 0, 0, x, 0, 639, 479, 0) != 0) state.SkipWithError("copy");
    benchmark::DoNotOptimize(pc::machine().video.plane(0)[100]);
  }
  gx::GXDESTROYVIRTUAL(&vh);
}
// At x = 0 the planes are copied byte for byte; at x = 3 every byte is shifted.
BENCHMARK(BM_CopyFullScreen640x480)->Arg(0)->Arg(3)->Unit(benchmark::kMicrosecond);

}  // namespace

// The picture display as the program calls it for the opening picture: open the library,
// read the header, make the virtual picture, decode, copy to the screen, close and release.
void BM_PopmathFullScreen(benchmark::State& state) {
  if (book_pcx().empty() || ::chdir(TESS_BINARY_DIR) != 0) {
    state.SkipWithError("iter.gxl not built");
    return;
  }
  g_backend.cycles_per_read = 1;
  pc::machine().attach(&g_backend);
  pc::machine().set_mode(0x12);
  for (auto _ : state) {
    tess::popmath("dots1.pcx", 0, 0, 0, 1);
    benchmark::DoNotOptimize(pc::machine().video.plane(0)[1000]);
  }
  // The picture must really have reached the screen, or the figure means nothing.
  size_t lit = 0;
  for (size_t i = 0; i < size_t{80} * 480; ++i) lit += pc::machine().video.plane(0)[i] != 0;
  if (lit == 0) state.SkipWithError("the picture was not shown");
  state.counters["lit_bytes"] = double(lit);
}
BENCHMARK(BM_PopmathFullScreen)->Unit(benchmark::kMillisecond);
