// The window's record key (Ctrl+F7) on the window's port and a manual clock: the book run as
// the window runs it, a person's hands acting at its key waits a second of the clock apart,
// and the MP4 that the background render makes read back with Debian's ffprobe and ffmpeg:
// its length is the stretch between the two presses, to the frame, and its frames at the key
// waits show the headless replay's snapshots there (exactly, in the lossless form that the
// same render command makes; within a lossy codec's error in the MP4). A step back or the
// run's end ends a recording under way; a missing or broken video module is one line.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "core/core.h"
#include "dos/program_data.h"
#include "host/session.h"
#include "machine/machine.h"
#include "tests/support/manual_clock.h"
#include "tests/support/scenario.h"
#include "tests/support/video_probe.h"
#include "video_recorder.h"
#include "window_port.h"

namespace tess {
int main();
}  // namespace tess

namespace {

namespace fs = std::filesystem;
using pc::kTimerHz;

const pc::Program kBook{&tess::main, &dos::load_program_data};

// What the person does, at the person wait it names (1: the first time the book waits for
// them with the script used up), each a second of the clock after the one before.
enum class Act { kToggle, kKey, kBack, kQuit };
struct Step {
  uint64_t wait;
  Act act;
  uint16_t word = 0;
};

struct WindowRun {
  int status = -1;
  std::vector<std::string> notes;  // the lines the window would have shown, in order
  std::string recording;           // the run's --record
  std::string trace;
  std::vector<pc::sdl::VideoRenderReport> renders;
  std::string out;  // standard output: the paths of the videos made
};

class VideoRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("tessellon-video-record-" + std::to_string(getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    setenv("XDG_VIDEOS_DIR", (dir_ / "videos").c_str(), 1);
    pc::sdl::set_video_renderer((fs::path(TESS_BINARY_DIR) / "tessellon").string());
    before_ = fs::current_path();
    // The book reads iter.gxl from the folder it runs in, and so does its render.
    fs::current_path(TESS_BINARY_DIR);
  }
  void TearDown() override {
    fs::current_path(before_);
    pc::machine().reset();
    pc::machine().attach(nullptr);
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // The book on the window's port, the hands doing `steps`, then every render awaited.
  WindowRun run_book(const std::string& keys, const std::vector<Step>& steps) {
    WindowRun result;
    pc::Options options;
    options.mute = true;
    options.record_path = (dir_ / "window.rec").string();
    options.trace_path = (dir_ / "window.trace").string();
    std::vector<pc::ScriptKey> script;
    std::string error;
    EXPECT_TRUE(pc::parse_key_script(keys, &script, &error)) << error;
    ::testing::internal::CaptureStdout();
    {
      pc::Session session(pc::machine(), options, std::move(script), kBook);
      EXPECT_TRUE(session.open(&error)) << error;
      pc::testing::ManualClock clock;
      pc::sdl::WindowPort port(clock, 12 * 3600);
      pc::Core core(session, port);
      pc::sdl::VideoRecorder recorder(core, false);
      size_t next = 0;
      uint64_t idle = 0;
      const auto take_notes = [&] {
        for (std::string line; recorder.take_note(&line);) result.notes.push_back(line);
      };
      clock.on_wait = [&] {
        take_notes();
        pc::Machine& m = pc::machine();
        if (next == steps.size() || steps[next].wait > port.person_waits()) {
          // Time runs on to the next nap's end; a book that waits for nobody is a test fault.
          if (++idle > 1000000) {
            ADD_FAILURE() << "the hands never came to step " << next;
            m.post_quit();
            port.wake();
          }
          return;
        }
        idle = 0;
        clock.advance(kTimerHz);
        const Step& step = steps[next++];
        switch (step.act) {
          case Act::kToggle:
            recorder.toggle();
            break;
          case Act::kKey:
            m.post_key(step.word);
            break;
          case Act::kBack:
            core.request(pc::Transport::kBack);
            break;
          case Act::kQuit:
            m.post_quit();
            break;
        }
        port.wake();
      };
      result.status = core.run();
      result.renders = pc::sdl::wait_for_video_renders();
      take_notes();
    }
    result.out = ::testing::internal::GetCapturedStdout();
    result.recording = scenario::read_file(dir_ / "window.rec");
    result.trace = scenario::read_file(dir_ / "window.trace");
    return result;
  }

  fs::path dir_;
  fs::path before_;
};

constexpr uint16_t kEnter = 0x1C0D;
constexpr uint16_t kSpace = 0x3920;

// The value after `option` in a render's argument vector.
std::string argument(const pc::sdl::VideoRenderReport& render, const std::string& option) {
  for (size_t i = 0; i + 1 < render.arguments.size(); ++i) {
    if (render.arguments[i] == option) return render.arguments[i + 1];
  }
  ADD_FAILURE() << "no " << option;
  return "";
}

uint64_t moment(const pc::sdl::VideoRenderReport& render, const std::string& option) {
  const std::string at = argument(render, option);
  EXPECT_EQ(at.rfind('@', 0), 0u) << at;
  return std::strtoull(at.c_str() + 1, nullptr, 10);
}

// Frames of a clip from `from` to `to` at 60 a second: one at each moment from + ceil(k/60 s)
// before `to`.
int frames_between(uint64_t from, uint64_t to) {
  int n = 0;
  while (from + (static_cast<uint64_t>(n) * kTimerHz + 59) / 60 < to) ++n;
  return n;
}

double ms_of(const std::string& seconds) {
  return std::atof(seconds.c_str()) * 1000;
}

// The emulated ms of the last trace line of `event`.
double last_ms(const std::string& trace, const std::string& event) {
  double ms = -1;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    const size_t space = line.find(' ');
    if (space != std::string::npos && line.compare(space + 1, event.size(), event) == 0) {
      ms = std::strtod(line.c_str(), nullptr);
    }
  }
  return ms;
}

// The same render again, as the lossless form at 640 x 480, its recording from a file.
fs::path lossless_twin(const pc::sdl::VideoRenderReport& render, const fs::path& dir) {
  const fs::path rec = dir / "render.rec";
  std::ofstream(rec) << render.recording;
  std::vector<std::string> argv(render.arguments.begin() + 1, render.arguments.end());
  for (size_t i = 0; i + 1 < argv.size(); ++i) {
    if (argv[i] == "--keys-file") argv[i + 1] = rec.string();
    if (argv[i] == "--video") argv[i + 1] = (dir / "twin.mkv").string();
  }
  argv.insert(argv.end(), {"--video-size", "640x480"});
  scenario::RunOptions options;
  options.cwd = TESS_BINARY_DIR;
  const scenario::Run twin = scenario::run_raw(render.arguments[0], argv, options);
  EXPECT_EQ(twin.status, 0) << twin.err;
  return dir / "twin.mkv";
}

TEST_F(VideoRecord, TwoPressesMakeAnMp4OfTheStretchBetweenThemWithTheFramesTheReplayShows) {
  // At the menu: Ctrl+F7, then Enter; at the Cantor set's board: Space; at its first step:
  // Ctrl+F7, and the window closed.
  const WindowRun run = run_book("space", {{1, Act::kToggle},
                                           {1, Act::kKey, kEnter},
                                           {2, Act::kKey, kSpace},
                                           {3, Act::kToggle},
                                           {3, Act::kQuit}});
  ASSERT_EQ(run.status, 0);
  ASSERT_EQ(run.renders.size(), 1u);
  const pc::sdl::VideoRenderReport& render = run.renders[0];
  ASSERT_TRUE(render.made) << render.line;
  const fs::path video = render.path;

  // Where it went, under what name, and what the window said of it.
  EXPECT_EQ(video.parent_path(), dir_ / "videos" / "tessellon");
  EXPECT_TRUE(
      std::regex_match(video.filename().string(), std::regex(R"(tessellon-\d{8}-\d{6}\.mp4)")))
      << video;
  EXPECT_EQ(run.notes, (std::vector<std::string>{"Recording a video; Ctrl+F7 stops",
                                                 "Recording stopped; making the video",
                                                 "Video saved: " + video.string()}));
  EXPECT_EQ(run.out, video.string() + "\n");
  EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(video.parent_path()), {}),
            std::vector<fs::path>{video});

  // From the first press, a second before Enter came in, to the second, a second before
  // the window closed.
  const uint64_t from = moment(render, "--video-from");
  const uint64_t to = moment(render, "--video-to");
  std::vector<pc::ScriptKey> keys;
  std::string error;
  ASSERT_TRUE(pc::parse_key_script(run.recording, &keys, &error)) << error;
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[1].cycles, from + kTimerHz);
  EXPECT_NEAR(to * 1000.0 / kTimerHz, last_ms(run.trace, "exit") - 1000, 0.002);
  EXPECT_EQ(render.recording, run.recording) << "the render replays the run as recorded";

  // H.264 and AAC, exactly as long as the stretch.
  EXPECT_EQ(scenario::probe(video, "stream=codec_name"), "h264");
  EXPECT_EQ(scenario::probe(video, "stream=width,height"), "1440\n1080");
  EXPECT_EQ(scenario::probe(video, "stream=codec_name", "a:0"), "aac");
  const int frames = frames_between(from, to);
  EXPECT_GE(frames, 3 * 60);
  EXPECT_NEAR(ms_of(scenario::probe(video, "stream=duration")), frames * 1000.0 / 60, 1);

  // The headless replay of the run's recording: its snapshots at the waits the clip shows.
  const scenario::Run replay = scenario::run_tessellon({}, run.recording);
  ASSERT_EQ(replay.status, 3) << replay.err;
  ASSERT_EQ(replay.snaps.size(), 4u) << replay.err;
  const fs::path twin = lossless_twin(render, dir_);
  EXPECT_EQ(std::atoi(scenario::probe(twin, "stream=nb_read_frames").c_str()), frames);
  for (size_t wait = 1; wait <= 3; ++wait) {
    SCOPED_TRACE("key wait " + std::to_string(wait));
    const scenario::Snapshot& snap = replay.snaps[wait];
    // Half a second into the part of the wait the clip holds: each lasts a second or more.
    const uint64_t begun = std::max(from, pc::cycles_of_ms_ceil(snap.ms + 1));
    const uint64_t k = (begun + kTimerHz / 2 - from) * 60 / kTimerHz;
    const double at = (static_cast<double>(k) + 0.5) / 60;
    EXPECT_EQ(scenario::frame_differs(scenario::frame_at(twin, 640, 480, at), 640, 480, snap), "");
    const std::vector<uint8_t> shown = scenario::frame_at(video, 1440, 1080, at);
    const scenario::FrameError error = scenario::frame_error(shown, 1440, 1080, snap);
    // H.264 at its quality for flat colours: a fraction of a level on the whole, and a few
    // percent of the pixels (the edges of small coloured text) far off; another screen is
    // tens of levels and a fifth of the pixels away.
    EXPECT_LT(error.mean, 3.0);
    EXPECT_LT(error.far_share, 0.03);
    // The check tells the waits apart: the wait before shows a screen far from this one.
    const scenario::FrameError other =
        scenario::frame_error(shown, 1440, 1080, replay.snaps[wait - 1]);
    EXPECT_GT(other.far_share, 0.1);
  }
}

TEST_F(VideoRecord, AStepBackOrTheRunsEndEndsARecordingAtThatMoment) {
  // Ctrl+F7 at the Cantor set's board, Space; at its first step a step back (Ctrl+Left) or
  // the window closed, a second after it began.
  const struct {
    const char* name;
    Act act;
    const char* stopped;
  } cases[] = {
      {"step back", Act::kBack, "The step ended the recording; making the video"},
      {"window closed", Act::kQuit, "Recording stopped; making the video"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const WindowRun run = run_book(
        "space enter", {{1, Act::kToggle}, {1, Act::kKey, kSpace}, {2, c.act}, {3, Act::kQuit}});
    ASSERT_EQ(run.status, 0);
    ASSERT_EQ(run.renders.size(), 1u);
    const pc::sdl::VideoRenderReport& render = run.renders[0];
    ASSERT_TRUE(render.made) << render.line;
    EXPECT_EQ(run.notes, (std::vector<std::string>{"Recording a video; Ctrl+F7 stops", c.stopped,
                                                   "Video saved: " + render.path}));
    const uint64_t from = moment(render, "--video-from");
    const uint64_t to = moment(render, "--video-to");
    std::vector<pc::ScriptKey> keys;
    std::string error;
    ASSERT_TRUE(pc::parse_key_script(render.recording, &keys, &error)) << error;
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[2].cycles, from + kTimerHz);
    // The step's wait began when the Space's drawing was done, and a second went by in it.
    const std::vector<scenario::TraceEvent> replayed =
        scenario::run_tessellon({}, render.recording).events("exit");
    ASSERT_EQ(replayed.size(), 1u);
    EXPECT_NEAR(to * 1000.0 / kTimerHz, replayed[0].ms + 1000, 0.002);
    EXPECT_NEAR(ms_of(scenario::probe(render.path, "stream=duration")),
                frames_between(from, to) * 1000.0 / 60, 1);
  }
}

TEST_F(VideoRecord, AMissingOrBrokenModuleOrAFolderThatCannotBeMadeIsOneLineAndNoFile) {
  const fs::path program = fs::path(TESS_BINARY_DIR) / "tessellon";
  fs::create_directories(dir_ / "bare");
  fs::copy_file(program, dir_ / "bare" / "tessellon");
  fs::create_directories(dir_ / "broken");
  fs::copy_file(program, dir_ / "broken" / "tessellon");
  std::ofstream(dir_ / "broken" / "tessellon-video.so") << "not a module";
  std::ofstream(dir_ / "a-file") << "not a folder";
  const struct {
    const char* name;
    fs::path renderer;
    fs::path videos;
    // The line the window shows at the second press (none: the first press has none), or
    // when the render has ended.
    std::string says;
    bool renders;
  } cases[] = {
      {"no module", dir_ / "bare" / "tessellon", dir_ / "videos",
       "Cannot record a video: the video module tessellon-video.so is not installed beside " +
           (dir_ / "bare").string(),
       false},
      {"broken module", dir_ / "broken" / "tessellon", dir_ / "videos",
       "Video not made: cannot make the video " + (dir_ / "videos" / "tessellon").string(), true},
      {"no folder", program, dir_ / "a-file" / "videos",
       "Video not made: cannot make the folder " +
           (dir_ / "a-file" / "videos" / "tessellon").string(),
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pc::sdl::set_video_renderer(c.renderer.string());
    setenv("XDG_VIDEOS_DIR", c.videos.c_str(), 1);
    const uint64_t marks = pc::sdl::video_marks_taken();
    const WindowRun run =
        run_book("space enter",
                 {{1, Act::kToggle}, {1, Act::kKey, kSpace}, {2, Act::kToggle}, {2, Act::kQuit}});
    ASSERT_EQ(run.status, 0);
    ASSERT_FALSE(run.notes.empty());
    EXPECT_EQ(run.notes.back().rfind(c.says, 0), 0u) << run.notes.back();
    ASSERT_EQ(run.renders.size(), c.renders ? 1u : 0u);
    EXPECT_EQ(pc::sdl::video_marks_taken() - marks, c.renders ? 2u : 0u);
    if (c.renders) {
      EXPECT_FALSE(run.renders[0].made);
      EXPECT_EQ(run.renders[0].line, run.notes.back());
      EXPECT_EQ(std::count(run.notes.back().begin(), run.notes.back().end(), '\n'), 0);
    }
    EXPECT_EQ(run.out, "");
    // Nothing is left where the video would have gone, the claimed name neither.
    std::error_code ec;
    EXPECT_TRUE(fs::is_empty(c.videos / "tessellon", ec) || !fs::exists(c.videos / "tessellon"));
  }
}

}  // namespace
