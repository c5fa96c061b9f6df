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

// The size at scale 1 is itself 4:3, so whole multiples of it need no borders, and half of it is
// the smallest window allowed.
constexpr int kBaseW = 640;
constexpr int kBaseH = 480;
// Room for the window manager's title bar and frame around a window of a given client size.
constexpr int kFrameAllowance = 48;

// Without a GPU render node, OpenGL is a software rasteriser that starts slowly (a tenth of a
// second before the first frame) and scales slower than SDL's own software renderer.
bool have_gpu() {
  // Given an error code, the iterator answers a missing directory with an empty range instead of
  // an exception, so such a host counts as having no GPU.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    if (entry.path().filename().string().rfind("renderD", 0) == 0) return true;
  }
  return false;
}

// The window's framebuffer as 32-bit pixels 0x..RRGGBB, the scaler's own layout.
bool framebuffer_is_ours(SDL_Surface* surface) {
  const SDL_PixelFormat* f = surface != nullptr ? surface->format : nullptr;
  return f != nullptr && f->BytesPerPixel == 4 && f->Rmask == 0xFF0000u && f->Gmask == 0xFF00u &&
         f->Bmask == 0xFFu;
}

// A renderer of the GPU's, or of the one named; null where the window's own framebuffer is
// drawn into instead (`*direct`).
SDL_Renderer* make_renderer(SDL_Window* window, bool* direct) {
  *direct = false;
  const char* chosen = std::getenv("SDL_RENDER_DRIVER");
  if (chosen != nullptr && *chosen != '\0') {
    return SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
  }
  if (have_gpu()) {
    SDL_Renderer* r =
        SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (r != nullptr) return r;
  }
  // Straight to the window's own framebuffer (X11's shared memory image), not through an
  // OpenGL texture; and, where it holds pixels as the scaler writes them, with no renderer:
  // SDL's software renderer would scale into a texture and copy that into the framebuffer,
  // a second pass over every pixel shown.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (framebuffer_is_ours(SDL_GetWindowSurface(window))) {
    *direct = true;
    return nullptr;
  }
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
    // Opaque alpha on top, then red, green and blue: the colour 0, 0, 170 becomes 0xFF0000AA.
    argb[i] = 0xFF000000u | uint32_t{c[0]} << 16 | uint32_t{c[1]} << 8 | c[2];
  }
  // The surface borrows argb's memory, so the vector must outlive it. SDL keeps its own copy of
  // the icon, which is why the surface can be freed straight after it is set.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(argb.data(), kSize, kSize, 32,
                                                            kSize * 4, SDL_PIXELFORMAT_ARGB8888);
  if (surface == nullptr) return;
  SDL_SetWindowIcon(window, surface);
  SDL_FreeSurface(surface);
}

}  // namespace

// The proportions are compared by cross-multiplying in 64 bits, without fractions or overflow. For
// 1920x1080, 5760 is at least 4320, so the height limits: the result is 1440x1080 with x = 240. An
// empty output gives an all-zero rectangle.
Rect fit_4x3(int out_w, int out_h) {
  Rect r;
  if (out_w <= 0 || out_h <= 0) return r;
  if (int64_t{out_w} * 3 >= int64_t{out_h} * 4) {
    r.h = out_h;
    r.w = static_cast<int>((int64_t{out_h} * 4 + 1) / 3);
    r.w = std::min(r.w, out_w);
  } else {
    r.w = out_w;
    // Adding 2 before dividing by 4 rounds to the nearest line: a width of 101 gives 305 / 4 = 76,
    // where the exact value is 75.75.
    r.h = static_cast<int>((int64_t{out_w} * 3 + 2) / 4);
    r.h = std::min(r.h, out_h);
  }
  // An odd pixel left over goes to the right or bottom border: 5 spare columns split into 2 and 3.
  r.x = (out_w - r.w) / 2;
  r.y = (out_h - r.h) / 2;
  return r;
}

WindowSize window_size(int scale, const Rect& usable, const Borders& frame) {
  const int n = std::max(scale, 1);
  if (usable.w <= 0 || usable.h <= 0) return {kBaseW * n, kBaseH * n, false, 0, 0};
  const bool known = frame.left + frame.top + frame.right + frame.bottom > 0;
  const Borders b = known ? frame : Borders{0, kFrameAllowance, 0, 0};
  const int frame_w = b.left + b.right;
  const int frame_h = b.top + b.bottom;
  // A window too small to read is not made smaller still; the desktop may scroll it.
  const Rect fit = fit_4x3(std::max(usable.w - frame_w, 1), std::max(usable.h - frame_h, 1));
  WindowSize size{std::max(fit.w, kBaseW / 2), std::max(fit.h, kBaseH / 2), false, 0, 0};
  if (scale > 0) {
    if (kBaseW * scale <= size.w && kBaseH * scale <= size.h) {
      size.w = kBaseW * scale;
      size.h = kBaseH * scale;
    } else {
      size.cut = true;
    }
  }
  size.x = usable.x + std::max(usable.w - frame_w - size.w, 0) / 2 + b.left;
  size.y = usable.y + std::max(usable.h - frame_h - size.h, 0) / 2 + b.top;
  return size;
}

// The unsigned difference stays right when the millisecond counter wraps: from 0xFFFFFF00 to
// 0x00000100 is 512 ms, so the cursor still shows.
bool cursor_shown(bool fullscreen, uint32_t now_ms, uint32_t last_motion_ms) {
  return !fullscreen && now_ms - last_motion_ms < kCursorShownMs;
}

Display::~Display() {
  if (note_ != nullptr) SDL_DestroyTexture(note_);
  if (picture_ != nullptr) SDL_DestroyTexture(picture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
}

bool Display::open(int scale, bool fullscreen, std::string* error) {
  SDL_Rect bounds{};
  if (SDL_GetDisplayUsableBounds(0, &bounds) != 0) bounds = SDL_Rect{};
  const Rect usable{bounds.x, bounds.y, bounds.w, bounds.h};
  WindowSize size = window_size(scale, usable);
  const bool placed = usable.w > 0 && usable.h > 0;
  const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  window_ = SDL_CreateWindow("Tessellon", placed ? size.x : SDL_WINDOWPOS_CENTERED,
                             placed ? size.y : SDL_WINDOWPOS_CENTERED, size.w, size.h, flags);
  if (window_ == nullptr) {
    *error = std::string("cannot open the window: ") + SDL_GetError();
    return false;
  }
  // Once the window manager has framed the window, its real frame may be larger than the
  // allowance: the window is made to fit the usable area with that frame.
  Borders frame;
  if (placed && SDL_GetWindowBordersSize(window_, &frame.top, &frame.left, &frame.bottom,
                                         &frame.right) == 0) {
    const WindowSize framed = window_size(scale, usable, frame);
    if (framed.w != size.w || framed.h != size.h || framed.x != size.x || framed.y != size.y) {
      size = framed;
      SDL_SetWindowSize(window_, size.w, size.h);
      SDL_SetWindowPosition(window_, size.x, size.y);
    }
  }
  if (size.cut) {
    std::fprintf(stderr,
                 "tessellon: --scale %d (%dx%d) does not fit the screen; the window is %dx%d\n",
                 scale, kBaseW * scale, kBaseH * scale, size.w, size.h);
  }
  SDL_SetWindowMinimumSize(window_, kBaseW / 2, kBaseH / 2);
  set_icon(window_);
  has_window_manager_ = window_manager_running(window_);
  if (fullscreen) toggle_fullscreen();
  renderer_ = make_renderer(window_, &direct_);
  if (direct_) return true;
  if (renderer_ == nullptr) {
    *error = std::string("cannot draw in the window: ") + SDL_GetError();
    return false;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer_, &info);
  max_texture_ = std::min(info.max_texture_width > 0 ? info.max_texture_width : 4096,
                          info.max_texture_height > 0 ? info.max_texture_height : 4096);
  vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  return true;
}

void Display::lost_textures() {
  borders_stale_ = true;
  frames_.forget();
  note_ = nullptr;
  picture_ = nullptr;
  picture_w_ = 0;
  picture_h_ = 0;
  stale_ = true;
}

// SDL reports a rate of 0 when it is unknown; that and a failed query both give 60, so callers can
// divide by the result.
int Display::refresh_hz() const {
  SDL_DisplayMode mode{};
  const int index = window_ != nullptr ? SDL_GetWindowDisplayIndex(window_) : 0;
  if (SDL_GetCurrentDisplayMode(index < 0 ? 0 : index, &mode) != 0 || mode.refresh_rate <= 0) {
    return 60;
  }
  return mode.refresh_rate;
}

bool Display::update(const VideoCard& card, bool force) {
  const uint64_t start = SDL_GetPerformanceCounter();
  const bool fresh = frames_.take(card);
  if (fresh) {
    stale_ = true;
  } else if (!force) {
    return false;
  }
  if (force) borders_stale_ = true;
  present(true);
  // The frame's whole cost: taken from the card, scaled, uploaded and presented; the hash
  // the timing log asks for is not part of it.
  render_ms_ = static_cast<double>(SDL_GetPerformanceCounter() - start) * 1000.0 /
                   static_cast<double>(SDL_GetPerformanceFrequency()) -
               (fresh ? frames_.hash_ms() : 0.0);
  return true;
}

bool Display::upload(int w, int h) {
  if (picture_ == nullptr || picture_w_ != w || picture_h_ != h) {
    if (picture_ != nullptr) SDL_DestroyTexture(picture_);
    // No alpha, so that the copy to the screen is a plain copy, never a blend.
    picture_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (picture_ == nullptr) return false;
    SDL_SetTextureBlendMode(picture_, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(picture_, SDL_ScaleModeNearest);
    picture_w_ = w;
    picture_h_ = h;
    stale_ = true;
  }
  if (!stale_) return true;
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(picture_, nullptr, &pixels, &pitch) != 0) return false;
  scaler_.scale(frames_.argb().data(), frames_.width(), frames_.height(),
                static_cast<uint32_t*>(pixels), w, h, pitch / 4);
  SDL_UnlockTexture(picture_);
  stale_ = false;
  return true;
}

bool Display::present(bool with_note) {
  const uint64_t start = SDL_GetPerformanceCounter();
  draw(with_note);
  if (!direct_) {
    SDL_RenderPresent(renderer_);
  } else {
    // The whole window, borders and all: under Xvfb, putting the picture's rectangle alone
    // on the screen measured slower than the whole framebuffer (1.4 against 1.1 ms a frame
    // in full screen on 1920x1080).
    SDL_UpdateWindowSurface(window_);
    borders_stale_ = false;
  }
  render_ms_ = static_cast<double>(SDL_GetPerformanceCounter() - start) * 1000.0 /
               static_cast<double>(SDL_GetPerformanceFrequency());
  return true;
}

void Display::output_size(int* w, int* h) const {
  *w = 0;
  *h = 0;
  if (!direct_) {
    SDL_GetRendererOutputSize(renderer_, w, h);
  } else if (SDL_Surface* surface = SDL_GetWindowSurface(window_); surface != nullptr) {
    *w = surface->w;
    *h = surface->h;
  }
}

void Display::fill(const SDL_Rect* rects, int count, uint32_t argb) {
  if (!direct_) {
    SDL_SetRenderDrawColor(renderer_, (argb >> 16) & 255, (argb >> 8) & 255, argb & 255, 255);
    SDL_RenderFillRects(renderer_, rects, count);
    return;
  }
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface != nullptr) SDL_FillRects(surface, rects, count, argb | 0xFF000000u);
}

bool Display::draw_scaled(const uint32_t* src, int src_w, int src_h, const Rect& to,
                          Scaler& scaler) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!framebuffer_is_ours(surface) || to.x < 0 || to.y < 0 || to.x + to.w > surface->w ||
      to.y + to.h > surface->h) {
    return false;
  }
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
  const int pitch = surface->pitch / 4;
  scaler.scale(src, src_w, src_h,
               static_cast<uint32_t*>(surface->pixels) + static_cast<size_t>(to.y) * pitch + to.x,
               to.w, to.h, pitch);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  return true;
}

void Display::draw(bool with_note) {
  draw_picture();
  if (!with_note || !note_shown_) return;
  int out_w = 0;
  int out_h = 0;
  output_size(&out_w, &out_h);
  const Rect fit = fit_4x3(out_w, out_h);
  const int scale =
      std::max(1, std::min(fit.w >= 1280 ? 3 : 2, (fit.w - 16) / std::max(1, note_w_)));
  const SDL_Rect dst{fit.x + 8, fit.y + 8, note_w_ * scale, note_h_ * scale};
  if (direct_) {
    // Whole multiples: the note's pixels repeated, as the renderer's nearest scaling does.
    draw_scaled(note_pixels_.data(), note_w_, note_h_, Rect{dst.x, dst.y, dst.w, dst.h},
                note_scaler_);
  } else if (note_ != nullptr) {
    SDL_RenderCopy(renderer_, note_, nullptr, &dst);
  }
}

// Fills each line greedily and drops extra blanks. With 4 columns, "ab cdefgh" gives "ab", "cdef",
// "gh". columns must be at least 1, since cutting off empty pieces would never use up a word.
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
      // One column is set aside for the joining blank. The min keeps the unsigned subtraction from
      // wrapping when the line is already full.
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
  note_shown_ = false;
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
  note_until_ = until_ms;
  if (direct_) {
    note_pixels_ = std::move(pixels);
    note_shown_ = true;
    return;
  }
  note_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, note_w_,
                            note_h_);
  if (note_ == nullptr) return;
  SDL_SetTextureScaleMode(note_, SDL_ScaleModeNearest);
  SDL_UpdateTexture(note_, nullptr, pixels.data(), note_w_ * 4);
  note_shown_ = true;
}

bool Display::note_ran_out(uint32_t now_ms) {
  if (!note_shown_ || static_cast<int32_t>(now_ms - note_until_) < 0) return false;
  if (note_ != nullptr) SDL_DestroyTexture(note_);
  note_ = nullptr;
  note_shown_ = false;
  return true;
}

void Display::draw_picture() {
  int out_w = 0;
  int out_h = 0;
  output_size(&out_w, &out_h);
  if (out_w != output_w_ || out_h != output_h_) borders_stale_ = true;
  output_w_ = out_w;
  output_h_ = out_h;
  if (frames_.argb().empty()) {
    const SDL_Rect all{0, 0, out_w, out_h};
    fill(&all, 1, 0);
    borders_stale_ = true;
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
  // The window's framebuffer keeps the borders from one frame to the next.
  if (!direct_ || borders_stale_) fill(bars, 2, 0);
  if (frames_.uniform()) {
    // A cleared screen (every mode set gives one) needs no scaling, only a fill.
    fill(&dst, 1, frames_.uniform_argb());
    return;
  }
  if (direct_) {
    // Scaled straight into the window's framebuffer, the one pass over the pixels shown.
    draw_scaled(frames_.argb().data(), frames_.width(), frames_.height(), fit, scaler_);
    return;
  }
  // A renderer that cannot hold a texture the size of the picture stretches the largest it
  // can hold the rest of the way.
  if (upload(std::min(fit.w, max_texture_), std::min(fit.h, max_texture_))) {
    SDL_RenderCopy(renderer_, picture_, nullptr, &dst);
  }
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
}

bool Display::capture(std::vector<uint8_t>* rgb, int* width, int* height, std::string* error) {
  int out_w = 0;
  int out_h = 0;
  output_size(&out_w, &out_h);
  const Rect fit = fit_4x3(out_w, out_h);
  draw(false);
  rgb->assign(size_t{3} * fit.w * fit.h, 0);
  if (direct_) {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!framebuffer_is_ours(surface) || (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface))) {
      *error = std::string("cannot read the screen back: ") + SDL_GetError();
      return false;
    }
    for (int y = 0; y < fit.h; ++y) {
      const auto* row =
          reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) +
                                            static_cast<size_t>(fit.y + y) * surface->pitch) +
          fit.x;
      uint8_t* out = rgb->data() + static_cast<size_t>(y) * fit.w * 3;
      for (int x = 0; x < fit.w; ++x) {
        out[3 * x] = static_cast<uint8_t>(row[x] >> 16);
        out[3 * x + 1] = static_cast<uint8_t>(row[x] >> 8);
        out[3 * x + 2] = static_cast<uint8_t>(row[x]);
      }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurface(window_);
    *width = fit.w;
    *height = fit.h;
    return true;
  }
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
