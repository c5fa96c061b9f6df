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

}  // namespace
