// The window back end end to end, with SDL's dummy video and audio drivers: a small program
// on the program thread presses keys through SDL's event queue, draws on the card and
// waits, and the run hands back what it got. Timing is tested on a manual clock
// (window_timing_test.cpp); nothing here depends on how fast the machine is.
#include <SDL.h>
#include <png.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "host/session.h"
#include "machine/machine.h"
#include "stop_watch.h"
#include "tests/support/scenario.h"
#include "tests/support/window_input.h"
#include "window_run.h"

namespace {

namespace fs = std::filesystem;

// What the host does for a window run: one session with its outputs, then the back end.
int run_window(const pc::Options& options, pc::Program program) {
  std::vector<pc::ScriptKey> keys;
  std::string error;
  EXPECT_TRUE(pc::parse_key_script(options.keys, &keys, &error)) << error;
  pc::Session session(pc::machine(), options, std::move(keys), program);
  if (!session.open(&error)) {
    std::fprintf(stderr, "tessellon: %s\n", error.c_str());
    return 2;
  }
  return pc::sdl::run_window(session);
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    pictures_ = fs::temp_directory_path() /
                ("tessellon-sdl-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(pictures_);
    setenv("XDG_PICTURES_DIR", pictures_.c_str(), 1);
    // Ctrl+F7 finds no video module for this renderer: no video is ever made here.
    setenv("XDG_VIDEOS_DIR", pictures_.c_str(), 1);
    pc::sdl::set_video_renderer((pictures_ / "no-module" / "tessellon").string());
  }
  void TearDown() override { fs::remove_all(pictures_); }

  fs::path pictures_;
};

// Program-thread helpers: what a user's hands and the desktop do to the window.
using pc::testing::press;

// What the test programs saw, read by the test after run_window returned.
std::vector<int> g_words;
double g_ms_a = 0;

TEST_F(WindowTest, KeysArriveAsBiosWordsAndTheHostKeepsItsOwn) {
  g_words.clear();
  auto program = []() -> int {
    press(SDL_SCANCODE_A, KMOD_LSHIFT);
    press(SDL_SCANCODE_F11);             // full screen: never reaches the program
    press(SDL_SCANCODE_F7, KMOD_LCTRL);  // record: nor does this
    press(SDL_SCANCODE_RETURN);
    press(SDL_SCANCODE_F3, KMOD_LCTRL | KMOD_LALT);  // swallowed
    press(SDL_SCANCODE_LEFT);
    press(SDL_SCANCODE_KP_7, KMOD_NUM);
    press(SDL_SCANCODE_ESCAPE);
    for (int i = 0; i < 5; ++i) g_words.push_back(dos::bioskey(0));
    return 7;
  };
  pc::Options options;
  options.mute = true;
  EXPECT_EQ(run_window(options, program), 7);
  EXPECT_EQ(g_words, (std::vector<int>{0x1E41, 0x1C0D, 0x4B00, 0x4737, 0x011B}));
}

TEST_F(WindowTest, ExitStatusPassesThrough) {
  pc::Options options;
  options.mute = true;
  EXPECT_EQ(run_window(options, []() -> int { return 5; }), 5);
  EXPECT_EQ(run_window(options, []() -> int { dos::exit(9); }), 9);
}

// Each way of ending the run, caught while the program waits in a different way: the
// program ends at that wait with status 0.
void quit_event() {
  SDL_Event ev{};
  ev.type = SDL_QUIT;
  pc::testing::push_to_window(ev);
}
void close_event() {
  SDL_Event ev{};
  ev.type = SDL_WINDOWEVENT;
  ev.window.event = SDL_WINDOWEVENT_CLOSE;
  pc::testing::push_to_window(ev);
}
void interrupt_signal() {
  std::raise(SIGINT);
}
void terminate_signal() {
  std::raise(SIGTERM);
}
void hangup_signal() {
  std::raise(SIGHUP);
}
void host_quit_key() {
  press(SDL_SCANCODE_F9, KMOD_LCTRL);
}

void wait_for_key() {
  for (;;) dos::bioskey(0);
}
void busy_tick_pause() {
  for (;;) dos::biostime(0, 0);
}
void long_sleep() {
  pc::Machine& m = pc::machine();
  for (;;) m.backend().sleep_until(m.cycles() + 10 * pc::kTimerHz);
}
void endless_drawing() {
  for (;;) pc::machine().backend().drew();
}

void (*g_end)() = nullptr;
void (*g_wait)() = nullptr;

TEST_F(WindowTest, ClosingOrSignalsEndTheProgramAtItsNextWaitWithStatusZero) {
  struct Case {
    const char* name;
    void (*end)();
    void (*wait)();
  };
  const Case cases[] = {
      {"quit event, key wait", quit_event, wait_for_key},
      {"window closed, busy tick pause", close_event, busy_tick_pause},
      {"SIGINT, long sleep", interrupt_signal, long_sleep},
      {"SIGTERM, paced drawing", terminate_signal, endless_drawing},
      {"SIGHUP, key wait", hangup_signal, wait_for_key},
      {"Ctrl+F9, paced drawing", host_quit_key, endless_drawing},
      {"Ctrl+F9, long sleep", host_quit_key, long_sleep},
  };
  for (const Case& c : cases) {
    g_end = c.end;
    g_wait = c.wait;
    pc::Options options;
    options.mute = true;
    EXPECT_EQ(run_window(options,
                         []() -> int {
                           g_end();
                           g_wait();
                           return 99;
                         }),
              0)
        << c.name;
  }
}

// The event loop sleeps in SDL_WaitEvent with nothing due; a stop signal must reach it as an
// event, and a run without one must leave none behind (an earlier run's signal included).
TEST_F(WindowTest, AStopSignalWakesALoopAsleepInSdlAndOnlyThen) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
  const uint32_t stop_event = SDL_RegisterEvents(1);
  auto stop_events_queued = [stop_event] {
    SDL_PumpEvents();
    return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, stop_event, stop_event);
  };
  {
    pc::Session session(pc::machine(), pc::Options{}, {}, [] { return 0; });
    std::string error;
    ASSERT_TRUE(session.open(&error)) << error;
    const pc::sdl::StopWatch watch(pc::Session::stop_signal_fd(), stop_event);
    std::raise(SIGTERM);
    SDL_Event ev{};
    while (SDL_WaitEvent(&ev) != 0 && ev.type != stop_event) {
    }
    EXPECT_EQ(ev.type, stop_event);
    EXPECT_EQ(pc::Session::stop_signal(), SIGTERM);
  }
  {
    pc::Session session(pc::machine(), pc::Options{}, {}, [] { return 0; });
    std::string error;
    ASSERT_TRUE(session.open(&error)) << error;
    EXPECT_EQ(pc::Session::stop_signal(), 0);
    { const pc::sdl::StopWatch watch(pc::Session::stop_signal_fd(), stop_event); }
    EXPECT_EQ(stop_events_queued(), 0);
  }
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

// A PNG as 8-bit RGB.
struct Picture {
  int w = 0;
  int h = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* at(int x, int y) const { return &rgb[(size_t{3} * w * y) + size_t{3} * x]; }
};

bool read_png(const fs::path& path, Picture* pic) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return false;
  image.format = PNG_FORMAT_RGB;
  pic->w = static_cast<int>(image.width);
  pic->h = static_cast<int>(image.height);
  pic->rgb.resize(PNG_IMAGE_SIZE(image));
  return png_image_finish_read(&image, nullptr, pic->rgb.data(), 0, nullptr) != 0;
}

std::vector<fs::path> pictures_in(const fs::path& dir) {
  std::vector<fs::path> files;
  if (!fs::exists(dir)) return files;
  for (const auto& entry : fs::directory_iterator(dir)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

uint8_t g_mode = 0;

// Top half colour 4 (red), bottom half colour 1 (blue), straight into the planes.
int draw_halves_and_print_screen() {
  pc::machine().set_mode(g_mode);
  {
    pc::VideoCard& card = pc::machine().video;
    std::lock_guard<std::mutex> guard(card.lock());
    const pc::ModeInfo& mode = card.mode();
    const size_t half = size_t{static_cast<size_t>(mode.bytes_per_line)} * (mode.height / 2);
    std::memset(card.plane(2), 0xFF, half);
    std::memset(card.plane(0) + half, 0xFF, half);
  }
  press(SDL_SCANCODE_PRINTSCREEN);
  press(SDL_SCANCODE_F5, KMOD_LCTRL);
  press(SDL_SCANCODE_X);
  dos::bioskey(0);
  return 0;
}

TEST_F(WindowTest, PrintScreenAndCtrlF5SaveTheNativeScreenAndThePictureAsShown) {
  struct Case {
    uint8_t mode;
    int native_w, native_h;
  };
  const Case cases[] = {{0x10, 640, 350}, {0x0D, 320, 200}, {0x12, 640, 480}};
  for (const Case& c : cases) {
    fs::remove_all(pictures_);
    g_mode = c.mode;
    pc::Options options;
    options.mute = true;
    options.scale = 1;
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(run_window(options, &draw_halves_and_print_screen), 0);
    const std::string out = ::testing::internal::GetCapturedStdout();

    // Two keys, two screenshots, each in two files.
    const std::vector<fs::path> files = pictures_in(pictures_ / "tessellon");
    ASSERT_EQ(files.size(), 4u) << "mode " << int{c.mode};
    std::istringstream lines(out);
    std::vector<fs::path> printed;
    for (std::string line; std::getline(lines, line);) printed.emplace_back(line);
    std::sort(printed.begin(), printed.end());
    EXPECT_EQ(printed, files);
    std::vector<fs::path> natives;
    for (const fs::path& file : files) {
      if (file.filename().string().find("-4x3.png") == std::string::npos) natives.push_back(file);
    }
    ASSERT_EQ(natives.size(), 2u);
    for (const fs::path& file : natives) {
      const std::string native = file.string();
      const fs::path as_shown = native.substr(0, native.size() - 4) + "-4x3.png";
      EXPECT_EQ(file.filename().string().rfind("tessellon-", 0), 0u) << native;
      EXPECT_TRUE(fs::exists(as_shown)) << as_shown;

      // Native size, 16 colours, the pixel values the colour numbers.
      scenario::Snapshot shot;
      ASSERT_TRUE(scenario::read_indexed_png(file, &shot)) << file;
      EXPECT_EQ(shot.w, c.native_w);
      EXPECT_EQ(shot.h, c.native_h);
      EXPECT_EQ(shot.at(c.native_w / 2, c.native_h / 4), 4);
      EXPECT_EQ(shot.at(c.native_w / 2, c.native_h * 3 / 4), 1);
      EXPECT_EQ((std::vector<int>{shot.palette[4][0], shot.palette[4][1], shot.palette[4][2]}),
                (std::vector<int>{170, 0, 0}));

      // As shown: the 4:3 picture, its halves still halves.
      Picture pic;
      ASSERT_TRUE(read_png(as_shown, &pic));
      EXPECT_EQ(pic.w, 640);
      EXPECT_EQ(pic.h, 480);
      const uint8_t* top = pic.at(320, 120);
      const uint8_t* bottom = pic.at(320, 360);
      EXPECT_EQ((std::vector<int>{top[0], top[1], top[2]}), (std::vector<int>{170, 0, 0}));
      EXPECT_EQ((std::vector<int>{bottom[0], bottom[1], bottom[2]}), (std::vector<int>{0, 0, 170}));
      EXPECT_EQ(pic.at(320, 240 - 3)[0], 170);
      EXPECT_EQ(pic.at(320, 240 + 3)[2], 170);
    }
  }
}

TEST_F(WindowTest, AScaleLargerThanTheScreenIsCutToFitWithOneLine) {
  pc::Options options;
  options.mute = true;
  options.scale = 16;  // far beyond the dummy driver's screen
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(run_window(options, []() -> int { return 0; }), 0);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_NE(err.find("--scale 16 (10240x7680) does not fit the screen"), std::string::npos) << err;
}

TEST_F(WindowTest, TheSavedPathShowsForItsTimeAndGoesOnce) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  {
    pc::sdl::Display display;
    std::string error;
    ASSERT_TRUE(display.open(1, false, &error)) << error;
    pc::VideoCard card;
    display.update(card, true);
    EXPECT_FALSE(display.note_ran_out(1000)) << "no note shown yet";
    display.show_note("Saved /tmp/x.png", 4000);
    EXPECT_FALSE(display.note_ran_out(3999));
    EXPECT_TRUE(display.note_ran_out(4000)) << "the picture wants a redraw without it";
    EXPECT_FALSE(display.note_ran_out(4001)) << "and only once";
    // A tick count that wraps round does not end a note early.
    display.show_note("Saved /tmp/y.png", 100);
    EXPECT_FALSE(display.note_ran_out(4294967000u));
    EXPECT_TRUE(display.note_ran_out(100));
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// A frame is presented when the picture shown changes, and only then: drawing on a hidden
// page or a colour no pixel shows costs the screen nothing.
TEST_F(WindowTest, TheDisplayPresentsWhenThePictureShownChangesAndOnlyThen) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  {
    pc::sdl::Display display;
    std::string error;
    ASSERT_TRUE(display.open(1, false, &error)) << error;
    pc::VideoCard card;
    ASSERT_TRUE(card.set_mode(0x10));  // 640x350, two pages 32768 bytes apart
    const size_t half = size_t{80} * 175;
    std::memset(card.plane(2), 0xFF, half);
    EXPECT_TRUE(display.update(card, false)) << "the first frame";
    EXPECT_FALSE(display.update(card, false)) << "nothing changed";
    std::memset(card.plane(0) + 32768, 0xFF, half);
    EXPECT_FALSE(display.update(card, false)) << "drawn on the hidden page";
    card.set_start(32768);
    EXPECT_TRUE(display.update(card, false)) << "the page drawn on is shown";
    card.set_palette(9, 7);
    EXPECT_FALSE(display.update(card, false)) << "a colour no pixel shows";
    card.set_palette(1, 4);
    EXPECT_TRUE(display.update(card, false)) << "a colour the picture shows";
    EXPECT_TRUE(display.update(card, true)) << "exposed: drawn again";
    EXPECT_EQ(display.frames_taken(), 3u);
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// The emulated milliseconds of the first trace line "MS EVENT ARGS" that starts with `what`.
double traced_ms(const fs::path& trace, const std::string& what) {
  std::ifstream in(trace);
  for (std::string line; std::getline(in, line);) {
    const size_t space = line.find(' ');
    if (space != std::string::npos && line.compare(space + 1, what.size(), what) == 0) {
      return std::strtod(line.c_str(), nullptr);
    }
  }
  ADD_FAILURE() << "no " << what << " in the trace";
  return 0;
}

TEST_F(WindowTest, WavRecordsTheSpeakerFromStartToExit) {
  const fs::path wav = pictures_ / "out.wav";
  const fs::path trace = pictures_ / "trace.txt";
  fs::create_directories(pictures_);
  pc::Options options;
  options.mute = true;
  options.wav_path = wav.string();
  options.trace_path = trace.string();
  ASSERT_EQ(run_window(options,
                       []() -> int {
                         pc::Machine& m = pc::machine();
                         const unsigned divisor = 1193180 / 440;
                         dos::outportb(0x43, 0xB6);
                         dos::outportb(0x42, divisor & 0xFF);
                         dos::outportb(0x42, divisor >> 8);
                         dos::outportb(0x61, dos::inportb(0x61) | 3);
                         m.backend().sleep_until(m.cycles() + pc::kTimerHz / 5);
                         dos::outportb(0x61, dos::inportb(0x61) & ~3);
                         m.backend().sleep_until(m.cycles() + pc::kTimerHz / 10);
                         g_ms_a = m.ms();
                         return 0;
                       }),
            0);
  std::ifstream in(wav, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 44u);
  EXPECT_EQ(std::string(bytes.data(), 4), "RIFF");
  EXPECT_EQ(std::string(bytes.data() + 8, 4), "WAVE");
  // 16-bit mono at 44.1 kHz from time 0 to the exit; the tone as long as the trace says it
  // sounded, however long the sleeps really took.
  const double samples = static_cast<double>(bytes.size() - 44) / 2;
  EXPECT_GE(samples + 1, g_ms_a * 44.1);
  EXPECT_LE(samples, traced_ms(trace, "exit") * 44.1 + 2);  // the trace keeps three decimals
  const double tone = (traced_ms(trace, "speaker off") - traced_ms(trace, "speaker 440")) * 44.1;
  EXPECT_GE(tone, 0.2 * 44100);
  int loud = 0;
  for (size_t i = 44; i + 1 < bytes.size(); i += 2) {
    int16_t v = 0;
    std::memcpy(&v, &bytes[i], 2);
    if (std::abs(v) > 1000) ++loud;
  }
  EXPECT_GT(loud, 0.8 * tone);        // all but the square wave's band-limited edges
  EXPECT_LE(loud, tone + 44.1 * 10);  // and the short ramp out after the stop
}

bool g_ran = false;

TEST_F(WindowTest, AWavThatCannotBeWrittenEndsWithStatusTwo) {
  // One that cannot be made stops the run before the program starts; one that fails on the
  // way is reported when the run ends.
  const struct {
    const char* path;
    bool runs;
  } cases[] = {{"/nonexistent/tessellon/out.wav", false}, {"/dev/full", true}};
  for (const auto& c : cases) {
    g_ran = false;
    pc::Options options;
    options.mute = true;
    options.wav_path = c.path;
    ::testing::internal::CaptureStderr();
    const int status = run_window(options, []() -> int {
      pc::Machine& m = pc::machine();
      g_ran = true;
      m.backend().sleep_until(m.cycles() + pc::kTimerHz / 10);
      return 0;
    });
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 2) << c.path;
    EXPECT_EQ(g_ran, c.runs) << c.path;
    EXPECT_NE(err.find(c.path), std::string::npos) << err;
  }
}

}  // namespace
