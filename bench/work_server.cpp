// The book's drawing and decoding work, and the memory's own pace for the same bytes, served
// to bench/figures.py one batch at a time, so that each figure and its peers run interleaved
// in one run on the same machine.
//
//   run NAME COUNT COLD   COUNT calls of work NAME; prints the mean seconds of one call. With
//                         COLD 1 the caches are flushed before every call (not timed).
//   dump NAME PATH        writes what work NAME makes (colour numbers, a row at a time), or
//                         for "points" the curve's points, one "x y" a line
//   works                 the work names, one a line; "entries": name and PCX file of each
//                         picture of the library
//   quit
//
// Compiled for the page (bench/web/), the same works are called from the page's script
// instead: tess_bench_works() and tess_bench_run(NAME, COUNT, COLD), for
// bench/web_work_figures.js to set beside this program's figures.
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/hilbert_walk.h"
#include "graphics/graphics.h"
#include "gxkit/gxkit.h"
#include "machine/machine.h"
#include "output/scaler.h"
#include "tests/support/fake_backend.h"

namespace {

pc::testing::FakeBackend g_backend;

// The clock as the headless back end keeps it: a counter that the machine reads at every
// call and that moves only when the program waits. With `moving`, every reading moves it on
// and goes through the back end, as a window's real-time clock does.
void attach_backend(bool moving) {
  g_backend.cycles_per_read = moving ? 1 : 0;
  g_backend.counter_clock = !moving;
  pc::machine().attach(&g_backend);
}

void open_graphics(int16_t driver, int16_t mode, bool moving_clock = false) {
  attach_backend(moving_clock);
  pc::machine().video.set_watched(false);
  graphics::initgraph(&driver, &mode, "");
}

// Colour numbers of the card's shown screen.
std::vector<uint8_t> screen_pixels() {
  const pc::VideoCard& card = pc::machine().video;
  std::vector<uint8_t> out(static_cast<size_t>(card.mode().width) * card.mode().height);
  card.scanout_indices(out.data());
  return out;
}

struct Work {
  std::function<void()> setup;                 // before every batch, not timed
  std::function<void()> run;                   // one call
  std::function<std::vector<uint8_t>()> made;  // what the work made, for the peers' check
};

// ---- lines --------------------------------------------------------------------------------

int g_colour = 1;
int next_colour() {
  g_colour = g_colour % 15 + 1;
  return g_colour;
}

void draw_curve() {
  const auto& pts = bench::hilbert7();
  graphics::setcolor(next_colour());
  graphics::moveto(pts[0][0], pts[0][1]);
  for (size_t i = 1; i < pts.size(); ++i) graphics::lineto(pts[i][0], pts[i][1]);
}

// The same pixels with nothing around them: Bresenham's walk into a byte a pixel.
std::vector<uint8_t> g_bytes(640 * 350);
void bare_bresenham() {
  const auto& pts = bench::hilbert7();
  const uint8_t c = static_cast<uint8_t>(next_colour());
  for (size_t i = 1; i < pts.size(); ++i) {
    int x = pts[i - 1][0], y = pts[i - 1][1];
    const int x2 = pts[i][0], y2 = pts[i][1];
    const int dx = std::abs(x2 - x), dy = -std::abs(y2 - y);
    const int sx = x < x2 ? 1 : -1, sy = y < y2 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
      g_bytes[static_cast<size_t>(y) * 640 + x] = c;
      if (x == x2 && y == y2) break;
      const int e2 = 2 * err;
      if (e2 >= dy) err += dy, x += sx;
      if (e2 <= dx) err += dx, y += sy;
    }
  }
}

// ---- fills --------------------------------------------------------------------------------

// The 720-sided outline of a 350 x 230 ellipse, 62,800 pixels inside.
void ellipse_outline() {
  open_graphics(graphics::EGA, graphics::EGAHI);
  graphics::setcolor(15);
  for (int i = 0; i <= 720; ++i) {
    const double t = 2 * M_PI * i / 720;
    const int x = 320 + static_cast<int>(std::lround(175 * std::cos(t)));
    const int y = 175 + static_cast<int>(std::lround(115 * std::sin(t)));
    if (i == 0)
      graphics::moveto(x, y);
    else
      graphics::lineto(x, y);
  }
}

int g_fill = 4;
void flood() {
  g_fill = g_fill == 4 ? 2 : 4;
  graphics::setfillstyle(graphics::SOLID_FILL, g_fill);
  graphics::floodfill(320, 175, 15);
}

// The memory's pace: memsets of four planes.
std::vector<uint8_t> g_planes(4 * 65536);
void memset_planes(size_t bytes) {
  for (int p = 0; p < 4; ++p) std::memset(g_planes.data() + p * 65536, next_colour(), bytes);
  asm volatile("" ::"r"(g_planes.data()) : "memory");
}

// ---- pictures -----------------------------------------------------------------------------

uint8_t g_buffer[24576];
gx::GXLIB g_lib;
std::string g_lib_path;

struct Picture {
  std::string name;
  gx::GXHEADER vh;
  std::vector<uint8_t> pixels;
};
std::map<std::string, Picture> g_pictures;

// "DOTS1   .PCX" as the program names it: "dots1.pcx".
std::string entry_name(const gx::GXLIBENTRY& e) {
  std::string out;
  for (const char* c = e.name; *c != 0 && c < e.name + sizeof e.name; ++c)
    if (*c != ' ') out += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
  return out;
}

void decode(Picture& p) {
  if (gx::PCXLIBVIRTUAL(&g_lib, p.name.c_str(), &p.vh, 0, 0) != 0) {
    std::fprintf(stderr, "bench_work: %s does not decode\n", p.name.c_str());
    std::exit(1);
  }
}

void add_pictures(std::map<std::string, Work>& works) {
  g_lib_path = std::string(TESS_BINARY_DIR) + "/iter.gxl";
  if (gx::GXOPENLIB(1, g_lib_path.c_str(), &g_lib, nullptr, 0) != 0) return;
  gx::GXSETBUFFER(g_buffer, sizeof g_buffer);
  for (uint16_t i = 0; i < g_lib.entries; ++i) {
    gx::GXLIBENTRY e;
    gx::PCXHEADER h;
    if (gx::lib_entry(&g_lib, i, &e) < 0 || gx::pcx_entry_header(&g_lib, e, &h) < 0) continue;
    Picture& p = g_pictures[entry_name(e)];
    p.name = entry_name(e);
    const int16_t type = gx::derive_display_type(h);
    gx::GXCREATEVIRTUAL(0, &p.vh, type, static_cast<int16_t>(h.x2 - h.x1 + 1),
                        static_cast<int16_t>(h.y2 - h.y1 + 1));
    p.pixels.resize(static_cast<size_t>(h.x2 - h.x1 + 1) * (h.y2 - h.y1 + 1));
    const size_t plane_bytes = size_t{p.vh.bplin} * p.vh.nplanes * (p.vh.y2 + 1u);
    works["decode " + p.name] = {nullptr, [&p] { decode(p); }, nullptr};
    works["decode+pixels " + p.name] = {nullptr,
                                        [&p] {
                                          decode(p);
                                          gx::virtual_pixels(p.vh, p.pixels.data());
                                        },
                                        [&p] { return p.pixels; }};
    static std::vector<uint8_t> from(4 * 65536), to(4 * 65536);
    works["memcpy " + p.name] = {nullptr,
                                 [plane_bytes] {
                                   std::memcpy(to.data(), from.data(), plane_bytes);
                                   asm volatile("" ::"r"(to.data()) : "memory");
                                 },
                                 nullptr};
  }
}

// ---- the screen ---------------------------------------------------------------------------

gx::GXHEADER g_screen_picture;
void screen_setup() {
  attach_backend(false);
  pc::machine().set_mode(0x12);
  gx::GXSETDISPLAY(7);
  if (g_screen_picture.vptr == nullptr) {
    gx::GXCREATEVIRTUAL(0, &g_screen_picture, 7, 640, 480);
    for (size_t i = 0; i < size_t{80} * 4 * 480; ++i) g_screen_picture.vptr[i] = uint8_t(i * 37);
  }
}

std::vector<uint32_t> g_frame(640 * 480);

// A frame as the window and the page make one for the menu's screen (640 x 350, every colour
// number about as often as every other): scanned out and scaled sharp to the size shown.
void menu_setup() {
  attach_backend(false);
  pc::VideoCard& card = pc::machine().video;
  card.set_mode(0x10);
  uint32_t x = 12345;
  for (int p = 0; p < 4; ++p) {
    for (size_t i = 0; i < size_t{80} * 350; ++i) {
      x = x * 1103515245u + 12345u;
      card.plane(p)[i] = static_cast<uint8_t>(x >> 16);
    }
  }
}

void add_frames(std::map<std::string, Work>& works) {
  static pc::Scaler vector;
  static pc::Scaler plain(false);
  static std::vector<uint32_t> card;
  static std::vector<uint32_t> from;
  static std::vector<uint32_t> shown;
  struct Size {
    int w, h;
    pc::Scaler* scaler;
    const char* how;
  };
  for (const Size& s : {Size{800, 600, &vector, ""}, Size{800, 600, &plain, ", plain loops"},
                        Size{1600, 1200, &vector, ""}}) {
    const std::string size = std::to_string(s.w) + "x" + std::to_string(s.h);
    works["frame " + size + s.how] = {menu_setup,
                                      [s] {
                                        const pc::ModeInfo& mode = pc::machine().video.mode();
                                        card.resize(static_cast<size_t>(mode.width) * mode.height);
                                        pc::machine().video.scanout_argb(card.data());
                                        shown.resize(static_cast<size_t>(s.w) * s.h);
                                        s.scaler->scale(card.data(), mode.width, mode.height,
                                                        shown.data(), s.w, s.h, s.w);
                                        asm volatile("" ::"r"(shown.data()) : "memory");
                                      },
                                      nullptr};
    works["memcpy frame " + size] = {nullptr,
                                     [s] {
                                       const size_t n = static_cast<size_t>(s.w) * s.h;
                                       from.resize(n, 1);
                                       shown.resize(n);
                                       std::memcpy(shown.data(), from.data(), n * 4);
                                       asm volatile("" ::"r"(shown.data()) : "memory");
                                     },
                                     nullptr};
  }
}

std::map<std::string, Work> make_works() {
  std::map<std::string, Work> w;
  auto curve_setup = [] { open_graphics(graphics::EGA, graphics::EGAHI); };
  w["lines"] = {curve_setup, draw_curve, [curve_setup] {
                  curve_setup();
                  graphics::setcolor(15);
                  g_colour = 14;  // the next colour is 15
                  draw_curve();
                  return screen_pixels();
                }};
  w["lines, card watched"] = {[curve_setup] {
                                curve_setup();
                                pc::machine().video.set_watched(true);
                              },
                              draw_curve, nullptr};
  w["lines, clock read"] = {[] { open_graphics(graphics::EGA, graphics::EGAHI, true); }, draw_curve,
                            nullptr};
  w["bare Bresenham"] = {nullptr, bare_bresenham, nullptr};
  w["flood"] = {ellipse_outline, flood, [] {
                  ellipse_outline();
                  g_fill = 2;  // the next fill is in colour 4
                  flood();
                  return screen_pixels();
                }};
  // The rows the ellipse's inside spans, whole lines of four planes.
  w["memset flood rows"] = {nullptr, [] { memset_planes(size_t{229} * 80); }, nullptr};
  w["bar"] = {[] { open_graphics(graphics::VGA, graphics::VGAHI); },
              [] {
                graphics::setfillstyle(graphics::SOLID_FILL, next_colour());
                graphics::bar(0, 0, 639, 479);
              },
              nullptr};
  w["memset screen planes"] = {nullptr, [] { memset_planes(size_t{80} * 480); }, nullptr};
  w["screen copy"] = {screen_setup,
                      [] { gx::GXVIRTUALDISPLAY(&g_screen_picture, 0, 0, 0, 0, 639, 479, 0); },
                      nullptr};
  w["memcpy screen planes"] = {nullptr,
                               [] {
                                 static std::vector<uint8_t> from(4 * 65536);
                                 for (int p = 0; p < 4; ++p)
                                   std::memcpy(g_planes.data() + p * 65536, from.data() + p * 65536,
                                               size_t{80} * 480);
                                 asm volatile("" ::"r"(g_planes.data()) : "memory");
                               },
                               nullptr};
  w["scan-out"] = {[] {
                     screen_setup();
                     gx::GXVIRTUALDISPLAY(&g_screen_picture, 0, 0, 0, 0, 639, 479, 0);
                   },
                   [] {
                     pc::machine().video.scanout_argb(g_frame.data());
                     asm volatile("" ::"r"(g_frame.data()) : "memory");
                   },
                   nullptr};
  w["memset frame"] = {nullptr,
                       [] {
                         std::memset(g_frame.data(), next_colour(), g_frame.size() * 4);
                         asm volatile("" ::"r"(g_frame.data()) : "memory");
                       },
                       nullptr};
  add_frames(w);
  add_pictures(w);
  return w;
}

// Writing 64 MiB pushes every cache level out.
void flush_caches() {
  static std::vector<uint8_t> big(64u << 20);
  static uint8_t v = 0;
  std::memset(big.data(), ++v, big.size());
  asm volatile("" ::"r"(big.data()) : "memory");
}

double run(Work& work, int count, bool cold) {
  using Clock = std::chrono::steady_clock;
  if (work.setup) work.setup();
  work.run();  // the first call outside the figure, as every peer's is
  std::chrono::duration<double> total{0};
  if (cold) {
    for (int i = 0; i < count; ++i) {
      flush_caches();
      const auto t0 = Clock::now();
      work.run();
      total += Clock::now() - t0;
    }
  } else {
    const auto t0 = Clock::now();
    for (int i = 0; i < count; ++i) work.run();
    total = Clock::now() - t0;
  }
  return total.count() / count;
}

[[maybe_unused]] bool dump(const std::string& name, std::map<std::string, Work>& works,
                           const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  if (name == "points") {
    for (const auto& p : bench::hilbert7()) std::fprintf(f, "%d %d\n", p[0], p[1]);
  } else {
    auto it = works.find(name);
    if (it == works.end() || !it->second.made) {
      std::fclose(f);
      return false;
    }
    if (it->second.setup) it->second.setup();
    it->second.run();
    const std::vector<uint8_t> bytes = it->second.made();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
  }
  return std::fclose(f) == 0;
}

// Each picture of the library as a PCX file of its own, for the peers to open.
[[maybe_unused]] void entries(std::ostream& out) {
  const auto dir = std::filesystem::temp_directory_path() / "tessellon-bench";
  std::filesystem::create_directories(dir);
  std::FILE* in = std::fopen(g_lib_path.c_str(), "rb");
  for (uint16_t i = 0; in != nullptr && i < g_lib.entries; ++i) {
    gx::GXLIBENTRY e;
    if (gx::lib_entry(&g_lib, i, &e) < 0 || g_pictures.count(entry_name(e)) == 0) continue;
    std::vector<uint8_t> bytes(e.size);
    if (std::fseek(in, static_cast<long>(e.offset), SEEK_SET) != 0 ||
        std::fread(bytes.data(), 1, bytes.size(), in) != bytes.size())
      continue;
    const std::string path = (dir / entry_name(e)).string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) continue;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    out << entry_name(e) << '\t' << path << '\n';
  }
  if (in != nullptr) std::fclose(in);
}

}  // namespace

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

namespace {
std::map<std::string, Work>& web_works() {
  static std::map<std::string, Work> works = make_works();
  return works;
}
}  // namespace

// The work names, one a line.
extern "C" EMSCRIPTEN_KEEPALIVE const char* tess_bench_works() {
  static std::string names;
  names.clear();
  for (const auto& [name, w] : web_works()) names += name + '\n';
  return names.c_str();
}

// The mean seconds of one call of work `name` over `count`, or -1 for no such work.
extern "C" EMSCRIPTEN_KEEPALIVE double tess_bench_run(const char* name, int count, int cold) {
  auto it = web_works().find(name);
  return it == web_works().end() ? -1.0 : run(it->second, count, cold != 0);
}
#else
int main() {
  std::map<std::string, Work> works = make_works();
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    if (cmd == "quit") break;
    if (cmd == "works") {
      for (const auto& [name, w] : works) std::cout << name << '\n';
      std::cout << std::endl;
    } else if (cmd == "entries") {
      entries(std::cout);
      std::cout << std::endl;
    } else if (cmd == "run" || cmd == "dump") {
      // Names hold blanks: the count and flag (or the path) are the last words.
      std::vector<std::string> words;
      for (std::string w; in >> w;) words.push_back(w);
      const size_t tail = cmd == "run" ? 2 : 1;
      if (words.size() <= tail) {
        std::cout << "error: " << line << std::endl;
        continue;
      }
      std::string name = words[0];
      for (size_t i = 1; i + tail < words.size(); ++i) name += " " + words[i];
      if (cmd == "dump") {
        std::cout << (dump(name, works, words.back()) ? "ok" : "error") << std::endl;
        continue;
      }
      auto it = works.find(name);
      if (it == works.end()) {
        std::cout << "error: no work " << name << std::endl;
        continue;
      }
      const int count = std::stoi(words[words.size() - 2]);
      const bool cold = words.back() == "1";
      std::printf("%.9e\n", run(it->second, count, cold));
      std::fflush(stdout);
    } else {
      std::cout << "error: " << line << std::endl;
    }
  }
  return 0;
}
#endif
