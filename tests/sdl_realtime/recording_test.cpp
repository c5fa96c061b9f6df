// The window's recordings against the headless back end: the real book in a window on the
// real clock, keys pressed on the keyboard at moments the test cannot control (during the
// opening's reveal, the title and the race) as well as at key waits, then its recording
// replayed headless. Every key wait must show the same screen, byte for byte, and every key
// must be read at the same emulated moment; a step back in the window must show the screen
// the headless run showed at that wait.
#include <SDL.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dos/program_data.h"
#include "headless_port.h"
#include "host/session.h"
#include "machine/machine.h"
#include "tests/support/scenario.h"
#include "tests/support/video_probe.h"
#include "tests/support/window_input.h"
#include "window_run.h"

namespace tess {
int main();
}  // namespace tess

namespace {

namespace fs = std::filesystem;

const pc::Program kBook{&tess::main, &dos::load_program_data};

// A run in the build folder, where iter.gxl is, on `backend`; its outputs into `dir`.
int run_book(const fs::path& dir, const std::string& keys_text, const std::string& record,
             bool window) {
  fs::create_directories(dir);
  const fs::path before = fs::current_path();
  fs::current_path(TESS_BINARY_DIR);
  pc::Options options;
  options.snap_dir = (dir / "snap").string();
  options.trace_path = (dir / "trace.txt").string();
  options.record_path = record;
  options.mute = true;
  std::vector<pc::ScriptKey> keys;
  pc::ScriptHeader header;
  std::string error;
  EXPECT_TRUE(pc::parse_key_script(keys_text, &keys, &error, &header)) << error;
  int status = -1;
  {
    pc::Session session(pc::machine(), options, std::move(keys), kBook);
    session.set_script_header(header);
    EXPECT_TRUE(session.open(&error)) << error;
    status = window ? pc::sdl::run_window(session) : pc::run_headless(session);
  }
  fs::current_path(before);
  return status;
}

using pc::testing::press;

void after_ms(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The trace's key reads, the moments the program took each key in.
std::vector<std::string> reads(const fs::path& trace) {
  std::vector<std::string> out;
  std::istringstream lines(scenario::read_file(trace));
  for (std::string line; std::getline(lines, line);) {
    if (line.find(" read ") != std::string::npos) out.push_back(line);
  }
  return out;
}

class WindowRecording : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
  }
  const scenario::Run files_ = scenario::empty_run();
};

TEST_F(WindowRecording, AWindowRunReplayedHeadlessShowsTheSameScreensAtEveryKeyWait) {
  const fs::path rec = files_.dir / "window.rec";
  // Space and a letter while the opening picture still appears (both swallowed), Space to
  // close it, a key during the title, then into Zeno's race, Esc during a run of it, and out.
  std::thread hands([] {
    after_ms(400);
    press(SDL_SCANCODE_SPACE);
    after_ms(300);
    press(SDL_SCANCODE_B);
  });
  const int status =
      run_book(files_.dir / "window", "space +2500 x right enter space +1800 esc a b c d e f g esc",
               rec.string(), true);
  hands.join();
  ASSERT_EQ(status, 0);
  const std::string text = scenario::read_file(rec);
  ASSERT_EQ(text.rfind("tessellon-recording 1 clock=", 0), 0u) << text;
  EXPECT_NE(text.find("pace=paced"), std::string::npos);

  ASSERT_EQ(run_book(files_.dir / "headless", text, "", false), 0);
  EXPECT_TRUE(
      scenario::same_files(files_.dir / "window" / "snap", files_.dir / "headless" / "snap"));
  EXPECT_EQ(reads(files_.dir / "window" / "trace.txt"),
            reads(files_.dir / "headless" / "trace.txt"));
  EXPECT_GE(reads(files_.dir / "headless" / "trace.txt").size(), 8u);
}

// Blocks until the window's book has begun to wait for the person `n` times.
void until_person_waits(uint64_t n) {
  for (int i = 0; i < 12000 && pc::sdl::window_person_waits() < n; ++i) after_ms(10);
}

// The snapshot index's files, in order.
std::vector<std::string> snapshot_files(const fs::path& snap) {
  std::vector<std::string> out;
  std::istringstream lines(scenario::read_file(snap / "index.tsv"));
  std::string line;
  std::getline(lines, line);  // the header
  while (std::getline(lines, line)) out.push_back(line.substr(0, line.find('\t')));
  return out;
}

TEST_F(WindowRecording, AStepBackShowsTheWaitBeforeAndTheRecordingEndsThere) {
  const fs::path rec = files_.dir / "back.rec";
  std::thread hands([] {
    until_person_waits(1);  // the script is used up at the Cantor set's third step
    press(SDL_SCANCODE_LEFT, KMOD_LCTRL);
    until_person_waits(2);  // at the wait before it, as live
    press(SDL_SCANCODE_F9, KMOD_LCTRL);
  });
  const int status =
      run_book(files_.dir / "window", "space enter space space space", rec.string(), true);
  hands.join();
  ASSERT_EQ(status, 0);
  const fs::path window = files_.dir / "window" / "snap";
  const std::vector<std::string> shown = snapshot_files(window);
  ASSERT_GE(shown.size(), 4u);
  // The waits as they came, then the one stepped back to, shown again exactly.
  EXPECT_EQ(scenario::read_file(window / shown.back()),
            scenario::read_file(window / shown[shown.size() - 3]));

  // The recording holds the run that leads to the screen shown: its replay ends there.
  const fs::path headless = files_.dir / "headless";
  EXPECT_EQ(run_book(headless, scenario::read_file(rec), "", false), 3);
  const std::vector<std::string> replayed = snapshot_files(headless / "snap");
  ASSERT_EQ(replayed.size(), shown.size() - 2);
  for (size_t i = 0; i < replayed.size(); ++i) {
    EXPECT_EQ(scenario::read_file(headless / "snap" / replayed[i]),
              scenario::read_file(window / shown[i]))
        << i;
  }
}

// The value of `option` in a render's argument vector, a moment @CYCLES.
uint64_t moment_of(const pc::sdl::VideoRenderReport& render, const std::string& option) {
  for (size_t i = 0; i + 1 < render.arguments.size(); ++i) {
    if (render.arguments[i] == option && render.arguments[i + 1][0] == '@') {
      return std::strtoull(render.arguments[i + 1].c_str() + 1, nullptr, 10);
    }
  }
  ADD_FAILURE() << "no " << option;
  return 0;
}

TEST_F(WindowRecording, CtrlF7TwiceMakesAnMp4OfWhatTheWindowRanBetweenThePresses) {
  setenv("XDG_VIDEOS_DIR", (files_.dir / "videos").c_str(), 1);
  pc::sdl::set_video_renderer((fs::path(TESS_BINARY_DIR) / "tessellon").string());
  const uint64_t marks = pc::sdl::video_marks_taken();
  const auto until_marks = [marks](uint64_t n) {
    for (int i = 0; i < 12000 && pc::sdl::video_marks_taken() < marks + n; ++i) after_ms(10);
  };
  const fs::path rec = files_.dir / "window.rec";
  // At the Cantor set's board Ctrl+F7, and Space a moment later; at its first step Ctrl+F7
  // again, and the book ended a moment later.
  std::thread hands([&] {
    until_person_waits(1);
    press(SDL_SCANCODE_F7, KMOD_LCTRL);
    until_marks(1);
    after_ms(400);
    press(SDL_SCANCODE_SPACE);
    until_person_waits(2);
    after_ms(400);
    press(SDL_SCANCODE_F7, KMOD_RCTRL);
    until_marks(2);
    press(SDL_SCANCODE_F9, KMOD_LCTRL);
  });
  ::testing::internal::CaptureStdout();
  const int status = run_book(files_.dir / "window", "space enter", rec.string(), true);
  hands.join();
  const std::vector<pc::sdl::VideoRenderReport> renders = pc::sdl::wait_for_video_renders();
  const std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_EQ(status, 0);
  ASSERT_EQ(renders.size(), 1u);
  ASSERT_TRUE(renders[0].made) << renders[0].line;
  const fs::path video = renders[0].path;
  EXPECT_EQ(video.parent_path(), files_.dir / "videos" / "tessellon");
  EXPECT_EQ(out, video.string() + "\n");
  EXPECT_EQ(renders[0].line, "Video saved: " + video.string());

  // As long as the stretch, to the frame, whatever the window showed of it.
  const uint64_t from = moment_of(renders[0], "--video-from");
  const uint64_t to = moment_of(renders[0], "--video-to");
  int frames = 0;
  while (from + (static_cast<uint64_t>(frames) * pc::kTimerHz + 59) / 60 < to) ++frames;
  EXPECT_NEAR(std::atof(scenario::probe(video, "stream=duration").c_str()) * 1000,
              frames * 1000.0 / 60, 1);

  // At each of the two key waits, the frame in the middle of its part of the clip shows the
  // headless replay's snapshot there.
  const fs::path headless = files_.dir / "headless";
  ASSERT_EQ(run_book(headless, scenario::read_file(rec), "", false), 3);
  const scenario::Run replay = [&] {
    scenario::Run r = scenario::empty_run();
    r.dir = headless;
    scenario::RunOptions options;
    scenario::read_outputs(&r, options);
    return r;
  }();
  ASSERT_EQ(replay.snaps.size(), 4u);
  const std::vector<scenario::TraceEvent> read = replay.events("read");
  ASSERT_EQ(read.size(), 3u);
  const double from_ms = from * 1000.0 / pc::kTimerHz;
  const double to_ms = to * 1000.0 / pc::kTimerHz;
  const struct {
    size_t wait;
    double begin_ms, end_ms;
  } waits[] = {{2, from_ms, read[2].ms}, {3, replay.snaps[3].ms + 1.0, to_ms}};
  for (const auto& w : waits) {
    SCOPED_TRACE("key wait " + std::to_string(w.wait));
    ASSERT_LT(w.begin_ms + 40, w.end_ms);
    const double at = ((w.begin_ms + w.end_ms) / 2 - from_ms) / 1000;
    const std::vector<uint8_t> shown = scenario::frame_at(video, 1440, 1080, at);
    const scenario::FrameError error =
        scenario::frame_error(shown, 1440, 1080, replay.snaps[w.wait]);
    EXPECT_LT(error.mean, 3.0);
    EXPECT_LT(error.far_share, 0.03);
    EXPECT_GT(scenario::frame_error(shown, 1440, 1080, replay.snaps[w.wait - 1]).far_share, 0.1);
  }
}

}  // namespace
