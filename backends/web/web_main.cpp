// The web back end's side of the page: the table's run function, and what the page's script
// calls to hand frames, snapshots, keys and sound between the page and the machine. The run
// itself starts in the page's executable (tess_web_run), through the session and the table
// like a run of the command line.
#include <emscripten.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "core/core.h"
#include "host/clip_range.h"
#include "host/keyscript.h"
#include "host/screen_words.h"
#include "host/session.h"
#include "machine/machine.h"
#include "output/card_watch.h"
#include "output/scaler.h"
#include "web_audio.h"
#include "web_bridge.h"
#include "web_keys.h"
#include "web_port.h"

namespace pc::web {
namespace {

struct Page {
  // The page's one machine, the one the session of every run drives.
  Machine& machine = pc::machine();
  double start_ms = 0;
  WebAudio audio;
  WebPort* port = nullptr;  // while a run is on
  Core* core = nullptr;
  Session* session = nullptr;
  uint64_t ended_at = 0;  // emulated time the last run ended at
  std::vector<uint8_t> pixels;
  uint8_t palette[16][3] = {};
  CardWatch watch;             // what the canvas shows
  std::vector<uint32_t> rgba;  // the card's frame last shown, R, G, B, A a pixel
  int frame_w = 0;
  int frame_h = 0;
  // The screen canvas's size in the device's pixels, as the page tells it (0: the frame's own),
  // and the frame scaled sharp to it, the bytes the page puts on the canvas as they are.
  int screen_w = 0;
  int screen_h = 0;
  Scaler scaler;
  std::vector<uint32_t> shown;
};

Page& page() {
  static Page p;
  return p;
}

// Emulated time where the page's clock stands, for the audio.
uint64_t page_cycles() {
  const Page& p = page();
  return p.port != nullptr ? p.port->emulated_now() : p.ended_at;
}

// The puzzle's prompt, which asks for Enter, where the puzzle draws it.
constexpr char kPuzzlePrompt[] =
    "Please draw the next symbol (?) on a sheet of paper and press Enter";
constexpr int kPuzzlePromptX = 26;
constexpr int kPuzzlePromptY = 300;
// The menu's tiles: the upper-left corners of their highlight boxes, which are 155 by 80.
constexpr int kTiles[9][2] = {{27, 14},   {213, 14}, {398, 14},  {27, 114}, {213, 114},
                              {398, 114}, {27, 221}, {213, 221}, {398, 221}};

// Whether `screen` shows `text` in the 8x8 font at (x, y): every dot of its glyphs in one
// colour and every gap in another.
bool shows_text(const std::vector<uint8_t>& screen, const ModeInfo& mode, const char* text, int x,
                int y) {
  const int length = static_cast<int>(std::strlen(text));
  if (x + 8 * length > mode.width || y + 8 > mode.height) return false;
  int ink = -1;
  for (int i = 0; i < length; ++i) {
    const uint8_t* glyph = kFont8x8[static_cast<uint8_t>(text[i])];
    for (int gy = 0; gy < 8; ++gy) {
      const uint8_t* row = screen.data() + static_cast<size_t>(y + gy) * mode.width + x + 8 * i;
      for (int gx = 0; gx < 8; ++gx) {
        const bool set = (glyph[gy] & (0x80 >> gx)) != 0;
        if (set && ink < 0) ink = row[gx];
        if (ink >= 0 && set != (row[gx] == ink)) return false;
      }
    }
  }
  return ink >= 0;
}

// The tile whose highlight box the menu shows (its top edge white all along), or -1.
int highlighted_tile(const std::vector<uint8_t>& screen, const ModeInfo& mode) {
  int found = -1;
  for (int t = 0; t < 9; ++t) {
    const uint8_t* row = screen.data() + static_cast<size_t>(kTiles[t][1] + 2) * mode.width;
    bool box = true;
    for (int x = kTiles[t][0] + 2; box && x <= kTiles[t][0] + 153; ++x) box = row[x] == 15;
    if (box) {
      if (found >= 0) return -1;
      found = t;
    }
  }
  return found;
}

// The kept frame scaled to the screen canvas's size and handed to the page.
void present(Page& p) {
  const int w = p.screen_w > 0 ? p.screen_w : p.frame_w;
  const int h = p.screen_h > 0 ? p.screen_h : p.frame_h;
  p.shown.resize(static_cast<size_t>(w) * h);
  p.scaler.scale(p.rgba.data(), p.frame_w, p.frame_h, p.shown.data(), w, h, w);
  tess_js_present(reinterpret_cast<uint8_t*>(p.shown.data()), w, h);
}

void scan(Page& p) {
  const VideoCard& card = p.machine.video;
  p.pixels.resize(static_cast<size_t>(card.mode().width) * card.mode().height);
  card.scanout_indices(p.pixels.data());
  card.palette_rgb(p.palette);
}

}  // namespace

int run_web(Session& session) {
  Page& p = page();
  p.start_ms = emscripten_get_now();
  WebPort port(p.machine, p.start_ms, session.options().clock_seconds, &p.audio);
  Core core(session, port);
  p.port = &port;
  p.core = &core;
  p.session = &session;
  const int status = core.run();
  p.ended_at = port.emulated_now();
  p.port = nullptr;
  p.core = nullptr;
  p.session = nullptr;
  // The speaker falls silent with the program, ramping out as always.
  p.audio.change({p.ended_at, 0});
  return status;
}

}  // namespace pc::web

using namespace pc;
using namespace pc::web;

extern "C" {

// Where the page writes the name of a key pressed (KeyboardEvent.key, UTF-8).
EMSCRIPTEN_KEEPALIVE char* tess_web_key_name() {
  static char name[32];
  return name;
}

// The key named in tess_web_key_name() was pressed on the page; 1 when it is a key of the PC
// keyboard (typed, and the page keeps it from the browser).
EMSCRIPTEN_KEEPALIVE int tess_web_key(int shift) {
  const char* name = tess_web_key_name();
  const uint16_t word = page_key_word(std::string(name, strnlen(name, 32)), shift != 0);
  if (word == 0) return 0;
  page().machine.post_key(word);
  return 1;
}

// A transport key or button: 1 back a step, 2 forward again, 3 pause or go on, 4 slower,
// 5 faster, 6 the machine's own speed, 7 back to the menu. Returns the line to show (paused, the
// speed), or null when the core says its own.
EMSCRIPTEN_KEEPALIVE const char* tess_web_transport(int action) {
  Page& p = page();
  if (p.port == nullptr || p.core == nullptr) return nullptr;
  static std::string line;
  switch (action) {
    case 1:
    case 2:
    case 7:
      p.core->request(action == 1   ? Transport::kBack
                      : action == 2 ? Transport::kForward
                                    : Transport::kMenu);
      p.port->wake();
      return nullptr;
    case 3:
      p.port->set_paused(!p.port->paused());
      break;
    case 4:
    case 5:
    case 6:
      p.port->set_speed(action == 6 ? 0 : p.port->speed() + (action == 4 ? -1 : 1));
      break;
    default:
      return nullptr;
  }
  line = p.port->clock_line();
  return line.c_str();
}

// What a tap at (x, y) of the screen shown now types, x and y the fractions of the picture's
// width and height from its upper-left corner: 0 Space; 1 Enter (the puzzle's prompt asks
// for it, and on the book's menu away from the tiles it chooses the highlighted one);
// 2 + 4 + N on a tile of the menu: N arrows there (N < 0: Left), as few as the menu's
// wrapping allows, and then Enter.
EMSCRIPTEN_KEEPALIVE int tess_web_tap(double across, double down) {
  Page& p = page();
  scan(p);
  const ModeInfo& mode = p.machine.video.mode();
  const int x = static_cast<int>(across * mode.width);
  const int y = static_cast<int>(down * mode.height);
  if (!shows_book_menu(p.machine.video)) {
    return shows_text(p.pixels, mode, kPuzzlePrompt, kPuzzlePromptX, kPuzzlePromptY) ? 1 : 0;
  }
  const int from = highlighted_tile(p.pixels, mode);
  int to = -1;
  for (int t = 0; t < 9; ++t) {
    if (x >= kTiles[t][0] && x < kTiles[t][0] + 155 && y >= kTiles[t][1] && y < kTiles[t][1] + 80) {
      to = t;
    }
  }
  if (from < 0 || to < 0) return 1;
  const int right = (to - from + 9) % 9;
  return 6 + (right <= 9 - right ? right : right - 9);
}

// The run's recording so far (a key script whose replay comes to this very step), or an
// empty text when no run is on.
EMSCRIPTEN_KEEPALIVE const char* tess_web_recording() {
  static std::string text;
  const Session* session = page().session;
  text = session != nullptr ? recording_text(session->recording_header(), session->recording())
                            : std::string();
  return text.c_str();
}

// The words of the screen shown now, as --text writes them for a key wait (without the
// wait's number): for the page's live region while the book waits for a key.
EMSCRIPTEN_KEEPALIVE const char* tess_web_screen_words() {
  static std::string text;
  text = screen_words(page().machine);
  return text.c_str();
}

// The page's animation frame: puts the card's shown page on the canvas, scaled to its size,
// when the program ran and the screen changed since the last frame, or always with `force`.
// 1 when it presented.
EMSCRIPTEN_KEEPALIVE int tess_web_frame(int force) {
  Page& p = page();
  const bool ran = p.port != nullptr && p.port->take_activity();
  if (!ran && force == 0) return 0;
  {
    std::lock_guard<std::mutex> hold(p.machine.video.lock());
    if (!p.watch.update(p.machine.video) && force == 0) return 0;
  }
  // Straight to the canvas's byte order, by the card's vector scan-out; kept, so that a new
  // size of the canvas is drawn from it without the program.
  const ModeInfo& mode = p.machine.video.mode();
  p.frame_w = mode.width;
  p.frame_h = mode.height;
  p.rgba.resize(static_cast<size_t>(mode.width) * mode.height);
  p.machine.video.scanout_rgba(reinterpret_cast<uint8_t*>(p.rgba.data()));
  present(p);
  return 1;
}

// The screen canvas is `width` x `height` of the device's pixels now (the element's size
// times the device's pixel ratio): the frame shown is drawn again at that size. 1 when it
// presented.
EMSCRIPTEN_KEEPALIVE int tess_web_screen_size(int width, int height) {
  Page& p = page();
  if (width <= 0 || height <= 0) return 0;
  const bool changed = width != p.screen_w || height != p.screen_h;
  p.screen_w = width;
  p.screen_h = height;
  if (!changed || p.rgba.empty()) return 0;
  present(p);
  return 1;
}

// The card's frame last shown, at its own size, handed to the page through tess_js_card.
EMSCRIPTEN_KEEPALIVE void tess_web_card() {
  Page& p = page();
  tess_js_card(reinterpret_cast<uint8_t*>(p.rgba.data()), p.frame_w, p.frame_h);
}

// The screen as shown now, handed to the page through tess_js_snapshot.
EMSCRIPTEN_KEEPALIVE void tess_web_snapshot() {
  Page& p = page();
  scan(p);
  const ModeInfo& mode = p.machine.video.mode();
  tess_js_snapshot(mode.bios_mode, mode.width, mode.height, p.pixels.data(), &p.palette[0][0]);
}

// Starts the speaker's synth at the audio context's rate, `behind_ms` behind real time.
EMSCRIPTEN_KEEPALIVE void tess_web_audio_start(int rate, double volume, double behind_ms) {
  const uint64_t now = page_cycles();
  const uint64_t behind = cycles_of_ms(behind_ms);
  page().audio.start(rate, volume, now > behind ? now - behind : 0);
}

// Renders the speaker up to `behind_ms` before now; the count of samples in the buffer, or
// its negative when they are all silence.
EMSCRIPTEN_KEEPALIVE int tess_web_audio_render(double behind_ms) {
  const uint64_t now = page_cycles();
  const uint64_t behind = cycles_of_ms(behind_ms);
  WebAudio& audio = page().audio;
  const int count = audio.render(now > behind ? now - behind : 0);
  const float* samples = audio.buffer();
  for (int i = 0; i < count; ++i) {
    if (samples[i] != 0.0f) return count;
  }
  return -count;
}

EMSCRIPTEN_KEEPALIVE const float* tess_web_audio_buffer() {
  return page().audio.buffer();
}
}
