// The yardstick of the window's frame cost: a minimal SDL2 presenter that uploads a 640x480
// frame to a texture and lets the renderer scale it (nearest) into the largest centred 4:3
// rectangle of its window, presenting each frame; beside it a memcpy of the frame as large
// as the window shows it. The renderer is chosen as the window's is: the GPU's where there
// is a render node, else SDL's software renderer.
//
//   present_peer WIDTH HEIGHT [FRAMES]   (0 0: full screen on the whole display)
//
// Prints one line: the renderer, the size and the cost per frame, min/median/p95/max in ms.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace {

bool have_gpu() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
  }
  return false;
}

void print_stats(const char* what, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  auto q = [&](double p) { return ms[static_cast<size_t>(p * (ms.size() - 1) + 0.5)]; };
  std::printf(" %s min %.3f median %.3f p95 %.3f max %.3f", what, ms.front(), q(0.5), q(0.95),
              ms.back());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: present_peer WIDTH HEIGHT [FRAMES]\n");
    return 2;
  }
  int w = std::atoi(argv[1]);
  int h = std::atoi(argv[2]);
  const int frames = argc > 3 ? std::atoi(argv[3]) : 300;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
  const bool full = w == 0 || h == 0;
  SDL_Window* window =
      SDL_CreateWindow("peer", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, full ? 640 : w,
                       full ? 480 : h, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  if (window == nullptr) return 1;
  SDL_Renderer* renderer = nullptr;
  if (have_gpu()) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
  if (renderer == nullptr) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (renderer == nullptr) return 1;
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer, &info);
  SDL_Texture* texture =
      SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 640, 480);
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  std::vector<uint32_t> frame(640 * 480);
  std::vector<double> cost;
  std::vector<double> copy;
  for (int i = 0; i < frames + 10; ++i) {
    SDL_Event ev;
    while (SDL_PollEvent(&ev) != 0) {
    }
    SDL_GetRendererOutputSize(renderer, &w, &h);
    for (size_t p = 0; p < frame.size(); ++p) {
      frame[p] = 0xFF000000u | static_cast<uint32_t>((p / 8 + i) % 16 * 0x111111u);
    }
    const auto t0 = std::chrono::steady_clock::now();
    SDL_UpdateTexture(texture, nullptr, frame.data(), 640 * 4);
    const int fit_h = std::min(h, w * 3 / 4);
    const int fit_w = fit_h * 4 / 3;
    const SDL_Rect dst{(w - fit_w) / 2, (h - fit_h) / 2, fit_w, fit_h};
    SDL_RenderCopy(renderer, texture, nullptr, &dst);
    SDL_RenderPresent(renderer);
    const auto t1 = std::chrono::steady_clock::now();
    if (i >= 10) cost.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  // The memory's own pace for a frame as large as the picture shown.
  const int fit_h = std::min(h, w * 3 / 4);
  std::vector<uint32_t> a(static_cast<size_t>(fit_h * 4 / 3) * fit_h, 1);
  std::vector<uint32_t> b(a.size());
  for (int i = 0; i < frames; ++i) {
    a[static_cast<size_t>(i)] = static_cast<uint32_t>(i);
    const auto t0 = std::chrono::steady_clock::now();
    std::memcpy(b.data(), a.data(), a.size() * 4);
    const auto t1 = std::chrono::steady_clock::now();
    copy.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  std::printf("peer %s %dx%d picture %dx%d", info.name, w, h, fit_h * 4 / 3, fit_h);
  print_stats("frame", cost);
  print_stats("memcpy", copy);
  std::printf(" check %u\n", b[static_cast<size_t>(frames) / 2]);
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
