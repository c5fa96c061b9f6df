#include "display.h"

#include "icon.h"
#include "window_manager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

namespace pc::sdl {

namespace {

constexpr int kBaseW = 640;
constexpr int kBaseH = 480;
// Room for the window manager's title bar and frame around a window of a given client size.
constexpr int kFrameAllowance = 48;

// Without a GPU render node, OpenGL is a software rasteriser that starts slowly (a tenth of a
// second before the first frame) and scales slower than SDL's own software renderer.
bool have_gpu() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
  }
  return false;
}

SDL_Renderer* make_renderer(SDL_Window* window) {
  const char* chosen = std::getenv("SDL_RENDER_DRIVER");
  if (chosen != nullptr && *chosen != '\0') {
    return SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
  }
  if (have_gpu()) {
    SDL_Renderer* r =
        SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (r != nullptr) return r;
  }
  // Straight to the window's own framebuffer, not through an OpenGL texture.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

void set_icon(SDL_Window* window) {
  constexpr int kSize = 64;
  const std::vector<uint8_t> indices = draw_icon(kSize);
  uint8_t rgb[16][3];
  icon_palette(rgb);
  std::vector<uint32_t> argb(indices.size());
  for (size_t i = 0; i < indices.size(); ++i) {
    const uint8_t* c = rgb[indices[i]];
    argb[i] = 0xFF000000u | uint32_t{c[0]} << 16 | uint32_t{c[1]} << 8 | c[2];
  }
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(argb.data(), kSize, kSize, 32,
                                                            kSize * 4, SDL_PIXELFORMAT_ARGB8888);
  if (surface == nullptr) return;
  SDL_SetWindowIcon(window, surface);
  SDL_FreeSurface(surface);
}

}  // namespace

Rect fit_4x3(int out_w, int out_h) {
  Rect r;
  if (out_w <= 0 || out_h <= 0) return r;
  if (int64_t{out_w} * 3 >= int64_t{out_h} * 4) {
    r.h = out_h;
    r.w = static_cast<int>((int64_t{out_h} * 4 + 1) / 3);
    r.w = std::min(r.w, out_w);
  } else {
    r.w = out_w;
    r.h = static_cast<int>((int64_t{out_w} * 3 + 2) / 4);
    r.h = std::min(r.h, out_h);
  }
  r.x = (out_w - r.w) / 2;
  r.y = (out_h - r.h) / 2;
  return r;
}

WindowSize window_size(int scale, int usable_w, int usable_h) {
  WindowSize size;
  if (usable_w <= 0 || usable_h <= 0) {
    const int n = std::max(scale, 1);
    return {kBaseW * n, kBaseH * n, false};
  }
  // A window too small to read is not made smaller still; the desktop may scroll it.
  const Rect fit = fit_4x3(usable_w, std::max(usable_h - kFrameAllowance, 1));
  const int fit_w = std::max(fit.w, kBaseW / 2);
  const int fit_h = std::max(fit.h, kBaseH / 2);
  if (scale <= 0) return {fit_w, fit_h, false};
  size.w = kBaseW * scale;
  size.h = kBaseH * scale;
  if (size.w > fit_w || size.h > fit_h) size = {fit_w, fit_h, true};
  return size;
}

bool cursor_shown(bool fullscreen, uint32_t now_ms, uint32_t last_motion_ms) {
  return !fullscreen && now_ms - last_motion_ms < kCursorShownMs;
}

int prescale_factor(int src, int dst) {
  if (src <= 0 || dst <= src) return 1;
  return (dst + src - 1) / src;
}

Display::~Display() {
  if (note_ != nullptr) SDL_DestroyTexture(note_);
  if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
  if (source_ != nullptr) SDL_DestroyTexture(source_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
}

bool Display::open(int scale, bool fullscreen, std::string* error) {
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = SDL_Rect{};
  const WindowSize size = window_size(scale, usable.w, usable.h);
  if (size.cut) {
    std::fprintf(stderr,
                 "tessellon: --scale %d (%dx%d) does not fit the screen; the window is %dx%d\n",
                 scale, kBaseW * scale, kBaseH * scale, size.w, size.h);
  }
  const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  window_ = SDL_CreateWindow("Tessellon", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w,
                             size.h, flags);
  if (window_ == nullptr) {
    *error = std::string("cannot open the window: ") + SDL_GetError();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, kBaseW / 2, kBaseH / 2);
  set_icon(window_);
  has_window_manager_ = window_manager_running(window_);
  if (fullscreen) toggle_fullscreen();
  renderer_ = make_renderer(window_);
  if (renderer_ == nullptr) {
    *error = std::string("cannot draw in the window: ") + SDL_GetError();
    return false;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer_, &info);
  max_texture_ = std::min(info.max_texture_width > 0 ? info.max_texture_width : 4096,
                          info.max_texture_height > 0 ? info.max_texture_height : 4096);
  return true;
}

int Display::refresh_hz() const {
  SDL_DisplayMode mode{};
  const int index = window_ != nullptr ? SDL_GetWindowDisplayIndex(window_) : 0;
  if (SDL_GetCurrentDisplayMode(index < 0 ? 0 : index, &mode) != 0 || mode.refresh_rate <= 0) {
    return 60;
  }
  return mode.refresh_rate;
}

bool Display::upload(int width, int height) {
  if (source_ == nullptr || source_w_ != width || source_h_ != height) {
    if (source_ != nullptr) SDL_DestroyTexture(source_);
    source_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                width, height);
    if (source_ == nullptr) return false;
    SDL_SetTextureScaleMode(source_, SDL_ScaleModeNearest);
    source_w_ = width;
    source_h_ = height;
  }
  return SDL_UpdateTexture(source_, nullptr, argb_.data(), width * 4) == 0;
}

bool Display::update(const VideoCard& card, bool force) {
  bool changed = false;
  int width = 0;
  int height = 0;
  {
    // The frame is copied in one piece under the card's lock, so it is never torn.
    std::lock_guard<std::mutex> guard(card.lock());
    changed = watch_.update(card);
    if (changed) {
      shown_mode_ = card.mode().bios_mode;
      width = card.mode().width;
      height = card.mode().height;
      argb_.resize(static_cast<size_t>(width) * height);
      card.scanout_argb(argb_.data());
      ++frames_taken_;
      shown_start_ = card.start();
      if (hash_frames_) {
        indices_.resize(argb_.size());
        card.scanout_indices(indices_.data());
      }
    }
  }
  if (changed && hash_frames_) {
    // FNV-1a over 64-bit little-endian words (every mode's frame is a whole number of them).
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i + 8 <= indices_.size(); i += 8) {
      uint64_t word = 0;
      for (int b = 7; b >= 0; --b) word = (word << 8) | indices_[i + b];
      h = (h ^ word) * 1099511628211ull;
    }
    shown_hash_ = h;
  }
  if (changed) {
    uniform_argb_ = argb_.empty() ? 0 : argb_[0];
    uniform_ = std::all_of(argb_.begin(), argb_.end(),
                           [this](uint32_t px) { return px == uniform_argb_; });
    have_frame_ = upload(width, height);
  }
  // A quick first frame is made sharp at the next look, whatever it finds.
  if (!changed && !force && !blurred_) return false;
  return present(true);
}

bool Display::update_first(const VideoCard& card) {
  quick_ = true;
  const bool presented = update(card, true);
  quick_ = false;
  return presented;
}

bool Display::present(bool with_note) {
  const uint64_t start = SDL_GetPerformanceCounter();
  draw(with_note);
  SDL_RenderPresent(renderer_);
  render_ms_ = static_cast<double>(SDL_GetPerformanceCounter() - start) * 1000.0 /
               static_cast<double>(SDL_GetPerformanceFrequency());
  return true;
}

void Display::draw(bool with_note) {
  draw_picture();
  if (!with_note || note_ == nullptr) return;
  int out_w = 0;
  int out_h = 0;
  SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
  const Rect fit = fit_4x3(out_w, out_h);
  const int scale =
      std::max(1, std::min(fit.w >= 1280 ? 3 : 2, (fit.w - 16) / std::max(1, note_w_)));
  const SDL_Rect dst{fit.x + 8, fit.y + 8, note_w_ * scale, note_h_ * scale};
  SDL_RenderCopy(renderer_, note_, nullptr, &dst);
}

std::vector<std::string> wrap_note(const std::string& text, size_t columns) {
  std::vector<std::string> lines;
  std::string line;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    size_t end = text.find(' ', i);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(i, end - i);
    i = end;
    while (!word.empty()) {
      const size_t room = line.empty() ? columns : columns - std::min(columns, line.size() + 1);
      if (word.size() <= room) {
        line += (line.empty() ? "" : " ") + word;
        word.clear();
      } else if (line.empty()) {
        lines.push_back(word.substr(0, columns));
        word.erase(0, columns);
      } else {
        lines.push_back(line);
        line.clear();
      }
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

void Display::show_note(const std::string& text, uint32_t until_ms) {
  if (note_ != nullptr) SDL_DestroyTexture(note_);
  note_ = nullptr;
  // White letters on the card's dark blue, a glyph's width of margin around them; at most
  // 38 columns, so that the note fits the picture at twice the font's size.
  constexpr uint32_t kInk = 0xFFFFFFFFu;
  constexpr uint32_t kPaper = 0xFF0000AAu;
  const std::vector<std::string> lines = wrap_note(text, 38);
  size_t columns = 0;
  for (const std::string& l : lines) columns = std::max(columns, l.size());
  note_w_ = static_cast<int>(columns + 2) * 8;
  note_h_ = static_cast<int>(lines.size()) * 10 + 2;
  std::vector<uint32_t> pixels(static_cast<size_t>(note_w_) * note_h_, kPaper);
  for (size_t row = 0; row < lines.size(); ++row) {
    const std::string& l = lines[row];
    for (size_t i = 0; i < l.size(); ++i) {
      const uint8_t* glyph = kFont8x8[static_cast<uint8_t>(l[i])];
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
          if ((glyph[y] & (0x80 >> x)) == 0) continue;
          pixels[(row * 10 + y + 2) * note_w_ + (i + 1) * 8 + x] = kInk;
        }
      }
    }
  }
  note_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, note_w_,
                            note_h_);
  if (note_ == nullptr) return;
  SDL_SetTextureScaleMode(note_, SDL_ScaleModeNearest);
  SDL_UpdateTexture(note_, nullptr, pixels.data(), note_w_ * 4);
  note_until_ = until_ms;
}

bool Display::note_ran_out(uint32_t now_ms) {
  if (note_ == nullptr || static_cast<int32_t>(now_ms - note_until_) < 0) return false;
  SDL_DestroyTexture(note_);
  note_ = nullptr;
  return true;
}

void Display::draw_picture() {
  blurred_ = false;
  int out_w = 0;
  int out_h = 0;
  SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  if (!have_frame_ || source_ == nullptr) {
    SDL_RenderClear(renderer_);
    return;
  }
  const Rect fit = fit_4x3(out_w, out_h);
  const SDL_Rect dst{fit.x, fit.y, fit.w, fit.h};
  // Only the borders are cleared; the picture covers the rest, and clearing all of a large
  // window every frame costs a software renderer as much as the picture.
  const SDL_Rect bars[2] = {
      fit.w < out_w ? SDL_Rect{0, 0, fit.x, out_h} : SDL_Rect{0, 0, out_w, fit.y},
      fit.w < out_w ? SDL_Rect{fit.x + fit.w, 0, out_w - fit.x - fit.w, out_h}
                    : SDL_Rect{0, fit.y + fit.h, out_w, out_h - fit.y - fit.h},
  };
  SDL_RenderFillRects(renderer_, bars, 2);
  if (uniform_) {
    // A cleared screen (every mode set gives one) needs no scaling, only a fill.
    SDL_SetRenderDrawColor(renderer_, (uniform_argb_ >> 16) & 255, (uniform_argb_ >> 8) & 255,
                           uniform_argb_ & 255, 255);
    SDL_RenderFillRect(renderer_, &dst);
    return;
  }

  int fx = prescale_factor(source_w_, fit.w);
  int fy = prescale_factor(source_h_, fit.h);
  while (fx > 1 && source_w_ * fx > max_texture_) --fx;
  while (fy > 1 && source_h_ * fy > max_texture_) --fy;
  const bool targets = SDL_RenderTargetSupported(renderer_) == SDL_TRUE;
  if (quick_ && targets && (source_w_ * fx != fit.w || source_h_ * fy != fit.h)) {
    // A software renderer takes a third of the window's start-up to prescale a full frame.
    SDL_SetTextureScaleMode(source_, SDL_ScaleModeNearest);
    SDL_RenderCopy(renderer_, source_, nullptr, &dst);
    blurred_ = true;
    return;
  }
  if (!targets || (source_w_ * fx == fit.w && source_h_ * fy == fit.h)) {
    // An exact multiple needs no second step.
    SDL_SetTextureScaleMode(source_, targets ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    SDL_RenderCopy(renderer_, source_, nullptr, &dst);
    return;
  }
  if (prescaled_ == nullptr || prescaled_w_ != source_w_ * fx || prescaled_h_ != source_h_ * fy) {
    if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
    prescaled_w_ = source_w_ * fx;
    prescaled_h_ = source_h_ * fy;
    prescaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                   prescaled_w_, prescaled_h_);
    if (prescaled_ == nullptr) {
      SDL_RenderCopy(renderer_, source_, nullptr, &dst);
      return;
    }
    SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
  }
  SDL_SetTextureScaleMode(source_, SDL_ScaleModeNearest);
  SDL_SetRenderTarget(renderer_, prescaled_);
  SDL_RenderCopy(renderer_, source_, nullptr, nullptr);
  SDL_SetRenderTarget(renderer_, nullptr);
  SDL_RenderCopy(renderer_, prescaled_, nullptr, &dst);
}

bool Display::fullscreen() const {
  return covering_ ||
         (window_ != nullptr && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0);
}

void Display::toggle_fullscreen() {
  if (window_ == nullptr) return;
  if (has_window_manager_) {
    SDL_SetWindowFullscreen(window_, fullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    return;
  }
  // No window manager to ask: the window itself goes borderless over the whole display, and
  // back to where and how large it was.
  if (!covering_) {
    SDL_GetWindowPosition(window_, &saved_.x, &saved_.y);
    SDL_GetWindowSize(window_, &saved_.w, &saved_.h);
    SDL_Rect bounds{};
    const int index = SDL_GetWindowDisplayIndex(window_);
    if (SDL_GetDisplayBounds(index < 0 ? 0 : index, &bounds) != 0) return;
    SDL_SetWindowBordered(window_, SDL_FALSE);
    SDL_SetWindowPosition(window_, bounds.x, bounds.y);
    SDL_SetWindowSize(window_, bounds.w, bounds.h);
    SDL_RaiseWindow(window_);
  } else {
    SDL_SetWindowBordered(window_, SDL_TRUE);
    SDL_SetWindowSize(window_, saved_.w, saved_.h);
    SDL_SetWindowPosition(window_, saved_.x, saved_.y);
  }
  covering_ = !covering_;
  watch_.forget();
}

bool Display::capture(std::vector<uint8_t>* rgb, int* width, int* height, std::string* error) {
  int out_w = 0;
  int out_h = 0;
  SDL_GetRendererOutputSize(renderer_, &out_w, &out_h);
  const Rect fit = fit_4x3(out_w, out_h);
  draw(false);
  rgb->assign(size_t{3} * fit.w * fit.h, 0);
  const SDL_Rect area{fit.x, fit.y, fit.w, fit.h};
  if (SDL_RenderReadPixels(renderer_, &area, SDL_PIXELFORMAT_RGB24, rgb->data(), fit.w * 3) != 0) {
    *error = std::string("cannot read the screen back: ") + SDL_GetError();
    return false;
  }
  SDL_RenderPresent(renderer_);
  *width = fit.w;
  *height = fit.h;
  return true;
}

}  // namespace pc::sdl
