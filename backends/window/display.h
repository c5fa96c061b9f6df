// The window: one for every mode, showing the card's page at 4:3 (the 640x350, 320x200 and
// 640x200 modes stretched as a monitor of the time showed them), letterboxed, and sharp at
// any size: scaled by our own code straight to the size shown, then uploaded once to a GPU's
// texture, or, with no GPU, written straight into the window's framebuffer.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frame_source.h"
#include "machine/video_card.h"
#include "output/scaler.h"

namespace pc::sdl {

struct Rect {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
};

// The largest 4:3 rectangle centred in an output of out_w x out_h pixels.
Rect fit_4x3(int out_w, int out_h);

// A note's text cut at blanks into lines of at most `columns` characters (a word longer than
// that is cut where it must be), so a long line stays inside the picture.
std::vector<std::string> wrap_note(const std::string& text, size_t columns);
// The window manager's frame around a window's client area; all 0: not known yet.
struct Borders {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};
// The window's first size and place: N x 640x480 for --scale N (0: the largest 4:3 size
// that fits), never larger than the 4:3 size that fits, with its frame (unknown: a usual
// title bar's allowance), in the desktop's usable area (what panels and docks leave; 0 x 0:
// unknown, nothing is cut), its frame centred there. `cut` tells that --scale was cut; x, y
// place the client area, in the desktop's coordinates (unknown area: 0, 0).
struct WindowSize {
  int w = 0;
  int h = 0;
  bool cut = false;
  int x = 0;
  int y = 0;
};
WindowSize window_size(int scale, const Rect& usable, const Borders& frame = {});
// Whether the mouse cursor shows over the picture: never in full screen, and in a window
// only within kCursorShownMs of the last movement.
inline constexpr uint32_t kCursorShownMs = 1000;
bool cursor_shown(bool fullscreen, uint32_t now_ms, uint32_t last_motion_ms);

class Display {
 public:
  Display() = default;
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  // Creates the window (scale 0: fit the desktop) and its renderer; a --scale larger than
  // the desktop is cut to fit, with one line on standard error.
  bool open(int scale, bool fullscreen, std::string* error);
  bool fullscreen() const;
  // Takes a new frame from the card when it shows something new, and presents when it did
  // or when `force` (the window was exposed or resized). True when it presented.
  bool update(const VideoCard& card, bool force);
  // Full screen and back: SDL's own where a window manager carries it out, else the window
  // made borderless over the whole display.
  void toggle_fullscreen();
  // The frame as shown (the 4:3 picture, without the borders), in RGB.
  bool capture(std::vector<uint8_t>* rgb, int* width, int* height, std::string* error);
  // The renderer lost its textures: take everything afresh.
  void lost_textures();
  // Shows one line of `text` over the top of the picture until SDL tick `until_ms`, in the
  // graphics library's 8x8 font at twice its size.
  void show_note(const std::string& text, uint32_t until_ms);
  // True once, when a note shown has run out: the picture wants a redraw without it.
  bool note_ran_out(uint32_t now_ms);
  // The SDL tick the note shown runs out at; false when none shows.
  bool note_until(uint32_t* until_ms) const {
    *until_ms = note_until_;
    return note_shown_;
  }

  int refresh_hz() const;
  // Whether a present waits for the display's refresh.
  bool vsync() const { return vsync_; }
  // How long the last frame took to take from the card, draw and present.
  double render_ms() const { return render_ms_; }
  // The BIOS mode of the frame last taken from the card.
  uint8_t shown_mode() const { return frames_.mode(); }
  // For the timing log: every new frame taken from the card is counted, with its start
  // address and, when asked for, a hash of its colour numbers.
  void set_hash_frames(bool on) { frames_.set_hash_frames(on); }
  uint64_t frames_taken() const { return frames_.count(); }
  uint32_t shown_start() const { return frames_.start(); }
  uint64_t shown_hash() const { return frames_.hash(); }

 private:
  bool present(bool with_note);
  void draw(bool with_note);
  void draw_picture();
  // The frame scaled into the picture's texture, made anew at `w` x `h` when its size changed.
  bool upload(int w, int h);
  // Without a renderer: `src` scaled into the window's framebuffer at `to`.
  bool draw_scaled(const uint32_t* src, int src_w, int src_h, const Rect& to, Scaler& scaler);
  void output_size(int* w, int* h) const;
  void fill(const SDL_Rect* rects, int count, uint32_t argb);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* picture_ = nullptr;
  SDL_Texture* note_ = nullptr;
  std::vector<uint32_t> note_pixels_;  // without a renderer
  bool note_shown_ = false;
  int note_w_ = 0;
  int note_h_ = 0;
  uint32_t note_until_ = 0;
  int picture_w_ = 0;
  int picture_h_ = 0;
  bool stale_ = true;  // the texture does not hold the frame taken last
  int max_texture_ = 0;
  bool vsync_ = false;
  // No renderer: the picture is scaled straight into the window's framebuffer (SDL's window
  // surface), which SDL_UpdateWindowSurface puts on the screen.
  bool direct_ = false;
  // Without a renderer: the borders around the picture are to be drawn again into the
  // framebuffer (its size changed, the window was exposed), which else keeps them.
  bool borders_stale_ = true;
  int output_w_ = 0;
  int output_h_ = 0;
  double render_ms_ = 0;
  bool has_window_manager_ = true;
  bool covering_ = false;  // full screen without a window manager
  Rect saved_;             // the window's place before that
  FrameSource frames_;
  Scaler scaler_;
  Scaler note_scaler_;
};

}  // namespace pc::sdl
