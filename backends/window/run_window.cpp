// The window back end's entry: the program on its own thread, and on the calling thread the
// window, its events and its frames, with the audio device on SDL's audio thread.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "output/wav_writer.h"
#include "host/options.h"
#include "host/keyscript.h"
#include "machine/machine.h"
#include "audio_out.h"
#include "display.h"
#include "keymap.h"
#include "screenshot.h"
#include "window_backend.h"
#include "window_clock.h"

namespace pc {

namespace {

// As close to the process's start as this code gets, for the start-up figure.
const auto g_loaded = std::chrono::steady_clock::now();

std::atomic<int> g_signal{0};

extern "C" void on_signal(int sig) {
  g_signal.store(sig);
}

// SIGINT and SIGTERM end the program the same way as closing the window.
struct SignalScope {
  struct sigaction old_int {};
  struct sigaction old_term {};
  SignalScope() {
    g_signal.store(0);
    struct sigaction sa {};
    sa.sa_handler = &on_signal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &old_int);
    sigaction(SIGTERM, &sa, &old_term);
  }
  ~SignalScope() {
    sigaction(SIGINT, &old_int, nullptr);
    sigaction(SIGTERM, &old_term, nullptr);
  }
  SignalScope(const SignalScope&) = delete;
  SignalScope& operator=(const SignalScope&) = delete;
};

bool timing_wanted() {
  const char* v = std::getenv("TESSELLON_TIMING");
  return v != nullptr && *v != '\0' && *v != '0';
}

void log_timing(const char* what) {
  const auto now = std::chrono::steady_clock::now();
  timespec real{};
  clock_gettime(CLOCK_REALTIME, &real);
  std::fprintf(stderr, "tessellon: timing: %s %.3f ms after load, realtime %lld.%09ld\n", what,
               std::chrono::duration<double, std::milli>(now - g_loaded).count(),
               static_cast<long long>(real.tv_sec), real.tv_nsec);
}

uint32_t local_seconds_of_day() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return static_cast<uint32_t>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
}

// What the program thread hands back.
struct ProgramRun {
  ProgramMain program = nullptr;
  const sdl::RealClock* clock = nullptr;
  uint32_t done_event = 0;
  int status = 0;
  uint64_t end_cycles = 0;
  std::atomic<bool> done{false};
};

void run_program(ProgramRun* run) {
  int status = 0;
  try {
    status = run->program();
  } catch (const ProgramExit& e) {
    status = e.status;
  }
  machine().trace("exit %d", status);
  run->status = status;
  run->end_cycles = run->clock->cycles();
  run->done.store(true, std::memory_order_release);
  SDL_Event ev{};
  ev.type = run->done_event;
  SDL_PushEvent(&ev);
}

void push_activity(void* event_type) {
  SDL_Event ev{};
  ev.type = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(event_type));
  SDL_PushEvent(&ev);
}

void take_screenshot(sdl::Display& display) {
  std::vector<uint8_t> rgb;
  int w = 0;
  int h = 0;
  std::string path;
  std::string error;
  display.update(machine().video, false);
  if (display.capture(&rgb, &w, &h, &error) &&
      sdl::save_screenshot(w, h, rgb.data(), &path, &error)) {
    std::printf("%s\n", path.c_str());
    std::fflush(stdout);
  } else {
    std::fprintf(stderr, "tessellon: screenshot not saved: %s\n", error.c_str());
  }
}

}  // namespace

int run_window(const Options& options, ProgramMain program) {
  std::vector<ScriptKey> script;
  std::string error;
  if (!options.keys.empty() && !parse_key_script(options.keys, &script, &error)) {
    std::fprintf(stderr, "tessellon: %s; try --help\n", error.c_str());
    return 2;
  }
  const bool timing = timing_wanted();
  // An output that cannot be made ends the run before anything starts, as headless.
  WavWriter wav;
  if (!options.wav_path.empty() && !wav.open(options.wav_path, &error)) {
    std::fprintf(stderr, "tessellon: %s\n", error.c_str());
    return 2;
  }

  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_APP_NAME, "Tessellon");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Tessellon");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "tessellon: cannot start the window: %s; try --headless\n",
                 SDL_GetError());
    return 1;
  }
  // With no display SDL falls back to a window nobody can see; that is only wanted when
  // asked for by name (the tests' dummy driver).
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (driver != nullptr && (asked == nullptr || *asked == '\0') &&
      (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
    std::fprintf(stderr, "tessellon: no display to open the window on; try --headless\n");
    SDL_Quit();
    return 1;
  }
  if (timing) log_timing("video started");
  int status = 1;
  {
    sdl::Display display;
    if (!display.open(options.scale, options.fullscreen, &error)) {
      std::fprintf(stderr, "tessellon: %s\n", error.c_str());
      SDL_Quit();
      return 1;
    }
    SDL_StopTextInput();
    if (timing) log_timing("window open");
    const uint32_t events = SDL_RegisterEvents(2);
    const uint32_t activity_event = events;
    const uint32_t done_event = events + 1;

    // The machine starts afresh (in text mode, as at power-on) before its first frame.
    Machine& m = machine();
    m.attach(nullptr);
    m.reset();
    m.set_start_of_day(local_seconds_of_day());
    display.update(m.video, true);
    if (timing) log_timing("first frame");

    const sdl::RealClock clock;
    sdl::WindowBackend backend(clock, std::move(script));
    sdl::AudioOut audio(clock);
    std::FILE* trace = nullptr;
    if (!options.trace_path.empty() && !machine().tracing()) {
      trace = std::fopen(options.trace_path.c_str(), "w");
      if (trace == nullptr) {
        std::fprintf(stderr, "tessellon: cannot write %s\n", options.trace_path.c_str());
      }
    }
    backend.set_speaker_outputs(options.mute ? nullptr : &audio, wav.is_open() ? &wav : nullptr);
    backend.set_activity_signal(&push_activity,
                                reinterpret_cast<void*>(static_cast<uintptr_t>(activity_event)));

    m.attach(&backend);
    if (trace != nullptr) m.set_trace(trace);

    SignalScope signals;
    ProgramRun run;
    run.program = program;
    run.clock = &clock;
    run.done_event = done_event;
    m.video.set_watched(true);
    std::thread program_thread(run_program, &run);
    // The device opens while the program starts; what it played meanwhile is in the past by
    // then and the synth starts in step with real time.
    if (!options.mute) {
      const double volume = std::clamp(options.volume_percent, 0, 100) / 100.0;
      if (!audio.open(volume, &error)) {
        std::fprintf(stderr, "tessellon: no sound: %s\n", error.c_str());
      }
    }

    const uint32_t period_ms = static_cast<uint32_t>(std::max(1, 1000 / display.refresh_hz()));
    uint32_t last_check = SDL_GetTicks() - period_ms;
    // While the program runs without changing the screen (a busy pause), the card is looked
    // at less often; input or a change brings back every frame.
    int unchanged = 0;
    // Frames that are slow to draw (a software renderer scaling a large window) are drawn
    // less often, so that showing the picture never takes more than a quarter of a core.
    auto check_period = [&] {
      const uint32_t frame = std::max(period_ms, static_cast<uint32_t>(4.0 * display.render_ms()));
      return unchanged >= 3 ? 3 * frame : frame;
    };
    bool force = false;
    bool quitting = false;
    bool logged_picture = !timing;
    auto quit = [&] {
      if (quitting) return;
      quitting = true;
      m.post_quit();
      backend.wake();
    };
    auto handle = [&](const SDL_Event& ev) {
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
            force = true;
          }
          break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
          display.lost_textures();
          force = true;
          break;
        case SDL_KEYDOWN: {
          unchanged = 0;
          const SDL_Scancode sc = ev.key.keysym.scancode;
          const uint16_t mod = ev.key.keysym.mod;
          switch (sdl::host_key(sc, mod)) {
            case sdl::HostKey::kToggleFullscreen:
              if (ev.key.repeat == 0) display.toggle_fullscreen();
              break;
            case sdl::HostKey::kScreenshot:
              if (ev.key.repeat == 0) take_screenshot(display);
              break;
            case sdl::HostKey::kSwallow:
              break;
            case sdl::HostKey::kNone:
              if (const uint16_t word = sdl::bios_key_word(sc, mod); word != 0) {
                m.post_key(word);
                backend.wake();
              }
              break;
          }
          break;
        }
        default:
          break;
      }
    };

    // While the program keeps running, the card is looked at once a frame; once a frame
    // passes without it running, the loop waits for its signal (or an event) instead.
    bool busy = false;
    for (;;) {
      const uint32_t since = SDL_GetTicks() - last_check;
      const uint32_t period = check_period();
      const int until_due = since >= period ? 0 : static_cast<int>(period - since);
      int timeout = 100;  // idle, still wakes now and then to see a signal's flag
      if (force || run.done.load(std::memory_order_acquire)) {
        timeout = 0;
      } else if (busy) {
        timeout = until_due;
      } else {
        backend.set_display_idle(true);
        if (backend.activity_pending()) timeout = until_due;
      }
      SDL_Event ev;
      if (SDL_WaitEventTimeout(&ev, timeout) != 0) {
        do {
          handle(ev);
        } while (SDL_PollEvent(&ev) != 0);
      }
      backend.set_display_idle(false);
      if (g_signal.load() != 0) quit();
      if (run.done.load(std::memory_order_acquire)) break;
      const bool due = SDL_GetTicks() - last_check >= check_period();
      if (force || (due && (busy || backend.activity_pending()))) {
        const bool ran = backend.take_activity();
        last_check = SDL_GetTicks();
        if (ran || force) unchanged = display.update(m.video, force) ? 0 : unchanged + 1;
        force = false;
        busy = ran;
        if (!logged_picture && display.shown_mode() != 0x03) {
          log_timing("first picture");
          logged_picture = true;
        }
      }
    }
    program_thread.join();
    m.video.set_watched(false);
    status = run.status;
    audio.finish(run.end_cycles);
    if (wav.is_open() && !wav.finish(run.end_cycles, &error)) {
      std::fprintf(stderr, "tessellon: %s\n", error.c_str());
      status = 2;
    }
    m.attach(nullptr);
    if (trace != nullptr) {
      m.set_trace(nullptr);
      std::fclose(trace);
    }
  }
  SDL_Quit();
  return status;
}

}  // namespace pc
