// Set-up and tear-down of a window run.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>

#include "window_run.h"

namespace pc::sdl {

namespace {

// Whether a run's SDL events are running, for wait_for_window_events().
std::atomic<bool> g_events_running{false};
// The run in progress, for window_person_waits().
std::atomic<WindowRun*> g_run{nullptr};

// As close to the process's start as this code gets, for the start-up figure.
const auto g_loaded = std::chrono::steady_clock::now();

bool timing_wanted() {
  const char* v = std::getenv("TESSELLON_TIMING");
  return v != nullptr && *v != '\0' && *v != '0';
}

uint32_t local_seconds_of_day() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return static_cast<uint32_t>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
}

void push_event(WindowRun* run, uint32_t type) {
  if (!run->loop_ready.load()) return;
  SDL_Event ev{};
  ev.type = type;
  SDL_PushEvent(&ev);
}

void push_activity(void* run) {
  push_event(static_cast<WindowRun*>(run), static_cast<WindowRun*>(run)->activity_event);
}

void program_thread(WindowRun* run) {
  run->status = run->core.run();
  // Either the loop sees the flag when it starts or it gets the event.
  run->done.store(true);
  push_event(run, run->done_event);
}

void start_program(WindowRun& run) {
  const Options& options = run.session.options();
  run.clock.restart();
  run.port.set_audio(options.mute ? nullptr : &run.audio);
  run.port.set_activity_signal(&push_activity, &run);
  // The machine starts afresh (in text mode, as at power-on) before its first frame, and
  // before any quit can be posted.
  run.core.start();
  // From now on the display thread reads the card while the program draws.
  run.session.machine().video.set_watched(true);
  run.program = std::thread(program_thread, &run);
}

// The program ends at its next wait, as on a quit, when there is no window to show it in.
void stop_program(WindowRun& run) {
  run.session.machine().post_quit();
  run.port.wake();
  run.program.join();
  run.session.machine().video.set_watched(false);
}

void open_audio(WindowRun& run) {
  const double volume = std::clamp(run.session.options().volume_percent, 0, 100) / 100.0;
  std::string error;
  if (!run.audio.open(volume, &error)) {
    std::fprintf(stderr, "tessellon: no sound: %s\n", error.c_str());
    // Some of SDL's audio drivers stop a device-watching thread of theirs only at the next
    // look, up to a tenth of a second: now, on this thread, not when the run ends.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  // SDL keeps this thread's error text in its own thread-local store, which only its own
  // threads give back by themselves.
  SDL_TLSCleanup();
}

bool start_video(WindowRun& run) {
  // With no session bus named, D-Bus would fork a helper to start one for SDL's screensaver
  // and input-method calls: 4 ms of the start, and a daemon left behind where it succeeds.
  // There is no bus to talk to then, so it is switched off instead.
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
  // Xlib's input method parses the locale's whole compose table (en_US.UTF-8: thousands of
  // sequences) when SDL starts its keyboard, 13 ms of a 17 ms SDL_Init; the book reads keys
  // as scan codes with text input off, so it never composes anything.
  setenv("XCOMPOSEFILE", "/dev/null", 1);
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  SDL_SetHint(SDL_HINT_APP_NAME, "Tessellon");
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Tessellon");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "tessellon: cannot start the window: %s; try --headless\n",
                 SDL_GetError());
    return false;
  }
  run.sdl_started = true;
  // With no display SDL falls back to a window nobody can see; that is only wanted when
  // asked for by name (the tests' dummy driver).
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (driver != nullptr && (asked == nullptr || *asked == '\0') &&
      (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
    std::fprintf(stderr, "tessellon: no display to open the window on; try --headless\n");
    return false;
  }
  return true;
}

}  // namespace

void log_timing(const char* what) {
  const auto now = std::chrono::steady_clock::now();
  timespec real{};
  clock_gettime(CLOCK_REALTIME, &real);
  std::fprintf(stderr, "tessellon: timing: %s %.3f ms after load, realtime %lld.%09ld\n", what,
               std::chrono::duration<double, std::milli>(now - g_loaded).count(),
               static_cast<long long>(real.tv_sec), real.tv_nsec);
}

void log_frame(const Display& display) {
  char what[96];
  std::snprintf(what, sizeof what, "frame %llu start %u hash %016llx",
                static_cast<unsigned long long>(display.frames_taken()), display.shown_start(),
                static_cast<unsigned long long>(display.shown_hash()));
  log_timing(what);
  std::fprintf(stderr, "tessellon: timing: frame %llu cost %.3f ms\n",
               static_cast<unsigned long long>(display.frames_taken()), display.render_ms());
}

void wait_for_window_events() {
  while (!g_events_running.load()) std::this_thread::yield();
}

uint64_t window_person_waits() {
  const WindowRun* run = g_run.load();
  return run != nullptr ? run->port.person_waits() : 0;
}

bool set_up(WindowRun& run, int* status) {
  *status = 1;
  run.timing = timing_wanted();
  run.display.set_hash_frames(run.timing);
  const Options& options = run.session.options();
  run.activity_event = SDL_RegisterEvents(3);
  run.done_event = run.activity_event + 1;
  run.stop_event = run.activity_event + 2;
  // The program starts (reads its library, decodes, draws its first picture) while SDL and
  // the window start: the first frame then finds that picture, one the card really showed.
  start_program(run);
  std::string error;
  bool opened = start_video(run);
  g_events_running.store(opened);
  if (opened && run.timing) log_timing("video started");
  if (opened && !run.display.open(options.scale, options.fullscreen, &error)) {
    std::fprintf(stderr, "tessellon: %s\n", error.c_str());
    opened = false;
  }
  if (!opened) {
    stop_program(run);
    return false;
  }
  SDL_StopTextInput();
  if (run.timing) log_timing("window open");
  run.loop_ready.store(true);
  // The device opens while the picture shows; what the program played meanwhile is in the
  // past by then and the synth starts in step with real time.
  if (!options.mute) run.audio_opener = std::thread(open_audio, std::ref(run));
  run.display.update(run.session.machine().video, true);
  if (run.timing) {
    log_timing("first frame");
    log_frame(run.display);
  }
  return true;
}

int tear_down(WindowRun& run) {
  if (run.audio_opener.joinable()) run.audio_opener.join();
  if (run.program.joinable()) {
    run.program.join();
    run.session.machine().video.set_watched(false);
    run.audio.finish(run.session.end_cycles());
  }
  return run.status;
}

int run_window(Session& session) {
  int status = 1;
  bool sdl_started = false;
  {
    // The window and the audio device go before SDL does.
    WindowRun run(session, local_seconds_of_day());
    g_run.store(&run);
    if (set_up(run, &status)) {
      event_loop(run);
      status = tear_down(run);
    }
    g_run.store(nullptr);
    sdl_started = run.sdl_started;
  }
  g_events_running.store(false);
  if (sdl_started) SDL_Quit();
  return status;
}

}  // namespace pc::sdl

extern "C" __attribute__((visibility("default"))) int tessellon_window_run(pc::Session* session) {
  return pc::sdl::run_window(*session);
}
