// The window's event loop: input, window events, stop signals, and frames taken from the card
// as the program shows them.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "frame_pacer.h"
#include "keymap.h"
#include "screenshot.h"
#include "stop_watch.h"
#include "window_run.h"

namespace pc::sdl {

namespace {

// How long the saved path stays on the screen.
constexpr uint32_t kNoteMs = 3000;
// How long a word about the picture library stays: over the opening picture's reveal.
constexpr uint32_t kNoticeMs = 10000;
// How long a line about the transport stays.
constexpr uint32_t kLineMs = 2000;

void take_screenshot(Display& display, const VideoCard& card) {
  Screenshot shot;
  std::string error;
  {
    std::lock_guard<std::mutex> guard(card.lock());
    shot.width = card.mode().width;
    shot.height = card.mode().height;
    shot.indices.resize(static_cast<size_t>(shot.width) * shot.height);
    card.scanout_indices(shot.indices.data());
    card.palette_rgb(shot.palette);
  }
  display.update(card, false);
  std::string native;
  std::string shown;
  if (display.capture(&shot.rgb, &shot.shown_width, &shot.shown_height, &error) &&
      save_screenshot(shot, &native, &shown, &error)) {
    std::printf("%s\n%s\n", native.c_str(), shown.c_str());
    std::fflush(stdout);
    display.show_note("Saved " + native, SDL_GetTicks() + kNoteMs);
  } else {
    std::fprintf(stderr, "tessellon: screenshot not saved: %s\n", error.c_str());
    display.show_note("Screenshot not saved", SDL_GetTicks() + kNoteMs);
  }
}

class EventLoop {
 public:
  explicit EventLoop(WindowRun& run)
      : run_(run),
        machine_(run.session.machine()),
        pacer_(kTimerHz / static_cast<uint64_t>(std::max(1, run.display.refresh_hz())),
               run.display.vsync()),
        logged_picture_(!run.timing),
        logged_frames_(run.display.frames_taken()) {
    // A render ending, or a recording's moment taken, wakes the loop for its line.
    run.recorder.set_wake([&run] {
      if (!run.loop_ready.load()) return;
      SDL_Event ev{};
      ev.type = run.activity_event;
      SDL_PushEvent(&ev);
    });
  }

  void run();

 private:
  // How long the loop may sleep with nothing to show: until the cursor hides or the note
  // runs out, else until an event comes (-1); a stop signal comes as one.
  int idle_timeout() const;
  // The program has run, or flipped its page, since the display last looked: the pacer
  // hears of it.
  void note_activity() {
    if (run_.port.activity_pending()) pacer_.ran();
    if (run_.port.take_flip()) pacer_.flipped();
  }
  void quit();
  void handle(const SDL_Event& ev);
  void key_down(const SDL_KeyboardEvent& key);
  void look_at_card();
  void update_cursor();
  void show_line(const std::string& line) {
    run_.display.show_note(line, SDL_GetTicks() + kLineMs);
    force_ = true;
  }

  WindowRun& run_;
  Machine& machine_;
  FramePacer pacer_;
  bool force_ = false;
  bool quitting_ = false;
  bool logged_picture_;
  uint64_t logged_frames_;
  uint32_t last_motion_ms_ = SDL_GetTicks();
  bool cursor_shown_ = true;
};

void EventLoop::quit() {
  if (quitting_) return;
  quitting_ = true;
  machine_.post_quit();
  run_.port.wake();
}

void EventLoop::key_down(const SDL_KeyboardEvent& key) {
  const SDL_Scancode sc = key.keysym.scancode;
  const uint16_t mod = key.keysym.mod;
  const HostKey host = host_key(sc, mod);
  switch (host) {
    case HostKey::kToggleFullscreen:
      if (key.repeat == 0) run_.display.toggle_fullscreen();
      break;
    case HostKey::kScreenshot:
      if (key.repeat == 0) {
        take_screenshot(run_.display, machine_.video);
        force_ = true;
      }
      break;
    case HostKey::kRecordVideo:
      if (key.repeat == 0 && run_.recorder.toggle()) run_.port.wake();
      break;
    case HostKey::kSwallow:
      break;
    case HostKey::kQuit:
      quit();
      break;
    case HostKey::kStepBack:
    case HostKey::kStepForward:
    case HostKey::kBackToMenu:
      run_.core.request(host == HostKey::kStepBack      ? Transport::kBack
                        : host == HostKey::kStepForward ? Transport::kForward
                                                        : Transport::kMenu);
      run_.port.wake();
      break;
    case HostKey::kPause:
      if (key.repeat == 0) {
        const bool paused = !run_.port.paused();
        run_.port.set_paused(paused);
        show_line(run_.port.clock_line());
      }
      break;
    case HostKey::kSlower:
    case HostKey::kFaster:
    case HostKey::kNormalSpeed: {
      const int speed = host == HostKey::kNormalSpeed ? 0
                        : host == HostKey::kSlower    ? run_.port.speed() - 1
                                                      : run_.port.speed() + 1;
      run_.port.set_speed(speed);
      show_line(run_.port.clock_line());
      break;
    }
    case HostKey::kNone:
      if (const uint16_t word = bios_key_word(sc, mod); word != 0) {
        machine_.post_key(word);
        run_.port.wake();
      }
      break;
  }
}

int EventLoop::idle_timeout() const {
  const uint32_t now = SDL_GetTicks();
  int timeout = -1;
  auto wake_at = [&](uint32_t due) {
    const int left = std::max(static_cast<int>(static_cast<int32_t>(due - now)), 0);
    timeout = timeout < 0 ? left : std::min(timeout, left);
  };
  if (cursor_shown_) wake_at(last_motion_ms_ + kCursorShownMs);
  if (uint32_t until = 0; run_.display.note_until(&until)) wake_at(until);
  return timeout;
}

void EventLoop::handle(const SDL_Event& ev) {
  if (ev.type == run_.stop_event) {
    quit();
    return;
  }
  switch (ev.type) {
    case SDL_QUIT:
      quit();
      break;
    case SDL_WINDOWEVENT:
      if (ev.window.event == SDL_WINDOWEVENT_CLOSE) {
        quit();
      } else if (ev.window.event == SDL_WINDOWEVENT_EXPOSED ||
                 ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                 ev.window.event == SDL_WINDOWEVENT_RESTORED ||
                 ev.window.event == SDL_WINDOWEVENT_SHOWN) {
        force_ = true;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      run_.display.lost_textures();
      force_ = true;
      break;
    case SDL_KEYDOWN:
      key_down(ev.key);
      break;
    case SDL_MOUSEMOTION:
      last_motion_ms_ = SDL_GetTicks();
      break;
    default:
      break;
  }
}

void EventLoop::update_cursor() {
  const bool shown = cursor_shown(run_.display.fullscreen(), SDL_GetTicks(), last_motion_ms_);
  if (shown == cursor_shown_) return;
  cursor_shown_ = shown;
  SDL_ShowCursor(shown ? SDL_ENABLE : SDL_DISABLE);
}

void EventLoop::look_at_card() {
  const bool ran = run_.port.take_activity();
  const bool presented = (ran || force_) && run_.display.update(machine_.video, force_);
  force_ = false;
  pacer_.looked(run_.clock.cycles(), presented,
                static_cast<uint64_t>(run_.display.render_ms() * (kTimerHz / 1000.0)));
  if (run_.timing && run_.display.frames_taken() != logged_frames_) {
    logged_frames_ = run_.display.frames_taken();
    log_frame(run_.display);
  }
  if (!logged_picture_ && run_.display.shown_mode() != 0x03) {
    log_timing("first picture");
    logged_picture_ = true;
  }
}

// The loop sleeps until an event or the program's signal that it ran; then it looks at the
// card when the pacer says, at once unless a frame was presented less than a refresh ago.
void EventLoop::run() {
  for (;;) {
    note_activity();
    int timeout = idle_timeout();
    if (force_ || run_.done.load(std::memory_order_acquire)) {
      timeout = 0;
    } else {
      if (!pacer_.pending()) {
        // Told idle first, then looked again: a signal sent in between is never lost.
        run_.port.set_display_idle(true);
        note_activity();
      }
      if (pacer_.pending()) {
        const uint64_t now = run_.clock.cycles();
        const uint64_t at = pacer_.look_at();
        const int due_ms =
            at <= now ? 0 : static_cast<int>(((at - now) * 1000 + kTimerHz - 1) / kTimerHz);
        timeout = timeout < 0 ? due_ms : std::min(timeout, due_ms);
      }
    }
    SDL_Event ev;
    if (SDL_WaitEventTimeout(&ev, timeout) != 0) {
      do {
        handle(ev);
      } while (SDL_PollEvent(&ev) != 0);
    }
    run_.port.set_display_idle(false);
    update_cursor();
    std::string notice;
    if (run_.port.take_notice(&notice)) {
      run_.display.show_note(notice, SDL_GetTicks() + kNoticeMs);
      force_ = true;
    }
    if (run_.port.take_line(&notice)) show_line(notice);
    while (run_.recorder.take_note(&notice)) {
      run_.display.show_note(notice, SDL_GetTicks() + kNoteMs);
      force_ = true;
    }
    if (run_.display.note_ran_out(SDL_GetTicks())) force_ = true;
    if (Session::stop_signal() != 0) quit();
    if (run_.done.load(std::memory_order_acquire)) break;
    note_activity();
    if (force_ || (pacer_.pending() && run_.clock.cycles() >= pacer_.look_at())) look_at_card();
  }
}

}  // namespace

void event_loop(WindowRun& run) {
  const StopWatch watch(Session::stop_signal_fd(), run.stop_event);
  EventLoop(run).run();
}

}  // namespace pc::sdl
