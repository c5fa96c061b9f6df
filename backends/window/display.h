// The window: one for every mode, showing the card's page at 4:3 (the 640x350, 320x200 and
// 640x200 modes stretched as a monitor of the time showed them), letterboxed, and sharp at
// any size: nearest-neighbour to an integer multiple, then linear to the final size.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "machine/video_card.h"
#include "output/card_watch.h"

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
// The window's first size: N x 640x480 for --scale N (0: the largest 4:3 size that fits),
// never larger than the 4:3 size that fits, with its frame, in the desktop's usable area of
// usable_w x usable_h (0 x 0: unknown, nothing is cut). `cut` tells that --scale was cut.
struct WindowSize {
  int w = 0;
  int h = 0;
  bool cut = false;
};
WindowSize window_size(int scale, int usable_w, int usable_h);
// Whether the mouse cursor shows over the picture: never in full screen, and in a window
// only within kCursorShownMs of the last movement.
inline constexpr uint32_t kCursorShownMs = 1000;
bool cursor_shown(bool fullscreen, uint32_t now_ms, uint32_t last_motion_ms);
// The integer factor a source line of `src` pixels is first repeated by on its way to `dst`
// pixels: the smallest that reaches dst, so the linear step only ever shrinks a little.
int prescale_factor(int src, int dst);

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
  // The first frame, as soon as may be: a picture is scaled in one step, without the sharp
  // prescale, and drawn sharp at the next update (forced or not). True when it presented.
  bool update_first(const VideoCard& card);
  // The picture shown is that quick one, still to be drawn sharp.
  bool blurred() const { return blurred_; }
  // Full screen and back: SDL's own where a window manager carries it out, else the window
  // made borderless over the whole display.
  void toggle_fullscreen();
  // The frame as shown (the 4:3 picture, without the borders), in RGB.
  bool capture(std::vector<uint8_t>* rgb, int* width, int* height, std::string* error);
  // The renderer lost its textures: take everything afresh.
  void lost_textures() {
    watch_.forget();
    note_ = nullptr;
  }
  // Shows one line of `text` over the top of the picture until SDL tick `until_ms`, in the
  // graphics library's 8x8 font at twice its size.
  void show_note(const std::string& text, uint32_t until_ms);
  // True once, when a note shown has run out: the picture wants a redraw without it.
  bool note_ran_out(uint32_t now_ms);
  // The SDL tick the note shown runs out at; false when none shows.
  bool note_until(uint32_t* until_ms) const {
    *until_ms = note_until_;
    return note_ != nullptr;
  }

  int refresh_hz() const;
  // How long the last frame took to draw and present.
  double render_ms() const { return render_ms_; }
  // The BIOS mode of the frame last taken from the card.
  uint8_t shown_mode() const { return shown_mode_; }
  // For the timing log: every new frame taken from the card is counted, with its start
  // address and, when asked for, a hash of its colour numbers (FNV-1a over 64-bit words).
  void set_hash_frames(bool on) { hash_frames_ = on; }
  uint64_t frames_taken() const { return frames_taken_; }
  uint32_t shown_start() const { return shown_start_; }
  uint64_t shown_hash() const { return shown_hash_; }

 private:
  bool upload(int width, int height);
  bool present(bool with_note);
  void draw(bool with_note);
  void draw_picture();

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* source_ = nullptr;
  SDL_Texture* prescaled_ = nullptr;
  SDL_Texture* note_ = nullptr;
  int note_w_ = 0;
  int note_h_ = 0;
  uint32_t note_until_ = 0;
  int source_w_ = 0;
  int source_h_ = 0;
  int prescaled_w_ = 0;
  int prescaled_h_ = 0;
  int max_texture_ = 0;
  bool have_frame_ = false;
  bool quick_ = false;    // the next draw skips the prescale
  bool blurred_ = false;  // the picture shown was drawn by a quick draw
  bool uniform_ = false;  // the whole frame is uniform_argb_
  uint32_t uniform_argb_ = 0;
  double render_ms_ = 0;
  uint8_t shown_mode_ = 0;
  bool hash_frames_ = false;
  uint64_t frames_taken_ = 0;
  uint32_t shown_start_ = 0;
  uint64_t shown_hash_ = 0;
  std::vector<uint8_t> indices_;
  bool has_window_manager_ = true;
  bool covering_ = false;  // full screen without a window manager
  Rect saved_;             // the window's place before that
  CardWatch watch_;
  std::vector<uint32_t> argb_;
};

}  // namespace pc::sdl
