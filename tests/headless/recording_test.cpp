// Recordings: a run's recording replays it exactly, whatever took the keys in, and a replay
// of a replay is the same recording again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/scenario.h"

namespace {

namespace fs = std::filesystem;

// Keys during the opening's reveal, the title and the race (timed, so they come in while
// the program runs, not at its key waits) and plain ones at the waits: a run whose every
// key came in at a moment of its own.
const char kMixed[] =
    "+700 a +1500 space +2600 b enter space +40 c space right enter space +900 esc +30 d space "
    "space esc right right right right right right enter space space esc esc";

// A headless run into `dir` (snap/, trace.txt, out.wav) with `args` after the outputs.
scenario::Run run_into(const fs::path& dir, std::vector<std::string> args) {
  fs::create_directories(dir);
  std::vector<std::string> argv = {"--headless",
                                   "--snap",
                                   (dir / "snap").string(),
                                   "--snap-on",
                                   "key,flip,mode",
                                   "--trace",
                                   (dir / "trace.txt").string(),
                                   "--wav",
                                   (dir / "out.wav").string()};
  argv.insert(argv.end(), args.begin(), args.end());
  return scenario::run_raw("tessellon", argv);
}

TEST(Recording, AReplayGivesTheRecordedRunByteForByte) {
  const scenario::Run files = scenario::empty_run();
  const fs::path first = files.dir / "first.rec";
  const fs::path second = files.dir / "second.rec";
  const scenario::Run original =
      run_into(files.dir / "a", {"--keys", kMixed, "--record", first.string()});
  ASSERT_EQ(original.status, 0) << original.err;
  const std::string text = scenario::read_file(first);
  EXPECT_EQ(text.rfind("tessellon-recording 1 clock=12:00:00 pace=free\n", 0), 0u) << text;
  EXPECT_GT(std::count(text.begin(), text.end(), '\n'), 20);

  const scenario::Run replay =
      run_into(files.dir / "b", {"--keys-file", first.string(), "--record", second.string()});
  ASSERT_EQ(replay.status, 0) << replay.err;
  EXPECT_TRUE(scenario::same_files(files.dir / "a", files.dir / "b"));
  EXPECT_EQ(scenario::read_file(second), text)
      << "the replay's own recording is the recording it replayed";
}

TEST(Recording, ARecordingStartsAtItsOwnTimeOfDay) {
  const scenario::Run files = scenario::empty_run();
  const fs::path rec = files.dir / "late.rec";
  const scenario::Run original = run_into(
      files.dir / "a", {"--clock", "23:59:50", "--keys", "space esc", "--record", rec.string()});
  ASSERT_EQ(original.status, 0) << original.err;
  EXPECT_EQ(scenario::read_file(rec).rfind("tessellon-recording 1 clock=23:59:50", 0), 0u);
  const scenario::Run replay = run_into(files.dir / "b", {"--keys-file", rec.string()});
  EXPECT_EQ(replay.status, 0) << replay.err;
  EXPECT_TRUE(scenario::same_files(files.dir / "a", files.dir / "b"))
      << "the tune's ticks cross midnight alike";
}

TEST(Recording, AReplayOfANewerFormatIsRefusedWithItsVersion) {
  const scenario::Run files = scenario::empty_run();
  const fs::path rec = files.dir / "future.rec";
  {
    std::FILE* f = std::fopen(rec.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("tessellon-recording 7 clock=12:00:00 pace=paced\n@0.0/0 space\n", f);
    std::fclose(f);
  }
  const scenario::Run run =
      scenario::run_raw("tessellon", {"--headless", "--keys-file", rec.string()});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("format version 7; this tessellon reads version 1"), std::string::npos)
      << run.err;
}

}  // namespace
