// The opening picture appearing with the Weave, headless, on a library whose every pixel the
// test knows: 80 steps of 80 ms over 8 x 8 cells, keys swallowed, Esc leaving it half drawn.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/picture_library.h"
#include "tests/support/scenario.h"

namespace {

namespace fs = std::filesystem;
using scenario::Snapshot;

uint8_t dots(int x, int y) {
  return static_cast<uint8_t>(1 + (x / 3 + y / 5) % 15);  // never 0: undrawn cells show
}

scenario::Run run_opening(const std::string& keys, const std::vector<std::string>& args = {}) {
  std::string pattern = (fs::temp_directory_path() / "tess-opening-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot make a folder for the library";
    return {};
  }
  const fs::path dir = pattern;
  shelltest::write_library(dir / "iter.gxl", {{"dots1.pcx", 640, 480, dots}});
  scenario::RunOptions options;
  options.cwd = dir;
  scenario::Run run = scenario::run_tessellon(args, keys, options);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return run;
}

// The Weave after `steps` of its 80 steps: in even cell rows the columns from the left, in
// odd rows those from the right. The first difference, if any.
::testing::AssertionResult woven(const Snapshot& s, int steps) {
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const int c = x / 8, r = y / 8;
      const bool drawn = r % 2 == 0 ? c < steps : c >= 80 - steps;
      const uint8_t want = drawn ? dots(x, y) : 0;
      if (s.at(x, y) != want) {
        scenario::keep_failure(s);
        return ::testing::AssertionFailure()
               << "after " << steps << " steps pixel (" << x << ", " << y << ") is "
               << int(s.at(x, y)) << ", wanted " << int(want);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Emulated ms at which the opening's 640 x 480 screen was set.
double opening_mode_ms(const scenario::Run& run) {
  const auto modes = run.events("mode 0x12");
  return modes.empty() ? -1 : modes.front().ms;
}

TEST(OpeningWeave, CompleteAfterEightyPausesOfEightyMilliseconds) {
  const scenario::Run run = run_opening("space esc", {"--snap-on", "key,every=1000"});
  ASSERT_EQ(run.status, 0) << run.err;
  const Snapshot* open = nullptr;
  for (const Snapshot& s : run.snaps) {
    if (s.why == "key") {
      open = &s;
      break;
    }
  }
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->mode, 0x12);
  EXPECT_TRUE(woven(*open, 80));
  const double start = opening_mode_ms(run);
  ASSERT_GE(start, 0);
  EXPECT_GE(open->ms - start, 6400.0);
  EXPECT_LE(open->ms - start, 6403.0);  // a clock read or two besides the pauses

  // On the way, one step every 80 ms from the Weave's start.
  const double weave_start = open->ms - 6400.0;
  int seen = 0;
  for (const Snapshot& s : run.snaps) {
    if (s.why != "every" || s.mode != 0x12 || s.ms >= open->ms) continue;
    const int steps = static_cast<int>((s.ms - weave_start) / 80) + 1;
    EXPECT_TRUE(woven(s, steps)) << s.file << " at " << s.ms << " ms";
    ++seen;
  }
  EXPECT_EQ(seen, 6);
}

TEST(OpeningWeave, EscAtThreeSecondsLeavesItHalfDrawnAndTheKeyStillWaits) {
  const scenario::Run run = run_opening("+3000 esc space esc");
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_GE(run.snaps.size(), 1u);
  const Snapshot& open = run.snaps[0];
  EXPECT_EQ(open.mode, 0x12);
  EXPECT_EQ(open.ms, 3000u);
  const double start = opening_mode_ms(run);
  // Steps at the Weave's start and every 80 ms; the pause under way when Esc came is cut.
  const int steps = static_cast<int>((3000 - start - 1) / 80) + 1;
  EXPECT_TRUE(woven(open, steps));
  EXPECT_LT(steps, 80);
  // The kit read the Esc; the opening's getch waited and took the Space.
  const auto reads = run.lines_matching("read");
  ASSERT_GE(reads.size(), 2u);
  EXPECT_EQ(reads[0], "read 0x011B");
  EXPECT_EQ(reads[1], "read 0x3920");
}

TEST(OpeningWeave, KeysWhileItAppearsAreSwallowed) {
  const scenario::Run run = run_opening("+1000 a +1000 enter +1000 right space esc");
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_GE(run.snaps.size(), 2u);
  EXPECT_TRUE(woven(run.snaps[0], 80));
  EXPECT_GE(run.snaps[0].ms, 6400u);
  const auto reads = run.lines_matching("read");
  ASSERT_EQ(reads.size(), 5u);
  EXPECT_EQ(reads[0], "read 0x1E61");
  EXPECT_EQ(reads[1], "read 0x1C0D");
  EXPECT_EQ(reads[2], "read 0x4D00");
  EXPECT_EQ(reads[3], "read 0x3920");  // the opening's key
  // The menu came up with the box where it starts, on tile 0, and Esc ended it.
  EXPECT_EQ(reads[4], "read 0x011B");
  EXPECT_EQ(run.snaps[1].mode, 0x10);
}

}  // namespace
