// Zeno's race seen through the whole program: menu position 1, after board1, twice. Every
// finished frame is snapshotted as it is shown (--snap-on flip), so each run's frames, the
// runner's places, the caption strip and the pacing can be checked one by one.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "machine/video_card.h"
#include "tests/demos/demo_support.h"

namespace {

using scenario::Snapshot;

// Opening key, Right and Enter to tile 1, the board's key, a key after each of the seven
// runs; the same again from the menu (the highlight stays on tile 1); Esc in the menu.
constexpr const char* kKeys = "space right enter space a b c d e f g enter space a b c d e f g esc";

struct RunTable {
  int frames;
  int first_x;
  int last_x;
  int first_back_page;
  const char* caption;  // null: none
};
const RunTable kRuns[7] = {
    {47, 285, 147, 1, "Zeno crosses 1/2 the Palladium"},
    {23, 144, 78, 0, "He goes 1/2 the remaining distance"},
    {11, 75, 45, 1, "He goes 1/2 the remaining distance"},
    {6, 42, 27, 0, "He goes 1/2 the remaining distance"},
    {3, 24, 18, 0, "He goes 1/2 the remaining distance"},
    {1, 15, 15, 1, "He gets arbitrarily close"},
    {1, 12, 12, 0, nullptr},
};

// One run as the snapshots show it: its frames as they were flipped onto the screen, and
// the screen at the key wait that follows.
struct RaceRun {
  std::vector<const Snapshot*> frames;
  const Snapshot* after = nullptr;
};

// The runs of each visit, in order.
std::vector<std::vector<RaceRun>> visits(const scenario::Run& run) {
  std::vector<std::vector<RaceRun>> out;
  size_t i = 0;
  while (i < run.snaps.size()) {
    if (run.snaps[i].mode != 0x0D) {
      ++i;
      continue;
    }
    std::vector<RaceRun> runs;
    while (i < run.snaps.size() && run.snaps[i].mode == 0x0D) {
      RaceRun r;
      while (i < run.snaps.size() && run.snaps[i].why == "flip")
        r.frames.push_back(&run.snaps[i++]);
      if (i < run.snaps.size() && run.snaps[i].mode == 0x0D) r.after = &run.snaps[i++];
      runs.push_back(r);
    }
    out.push_back(runs);
  }
  return out;
}

class Race : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    run_ = new scenario::Run(scenario::run_tessellon({"--snap-on", "key,flip"}, kKeys));
    scene_ = new demotest::BookPicture(demotest::book_picture("palad3.pcx"));
    man_ = new demotest::BookPicture(demotest::book_picture("greek.PCX"));
    tree_ = new demotest::BookPicture(demotest::book_picture("tree5.pcx"));
    bar_ = new demotest::BookPicture(demotest::book_picture("bar2.pcx"));
  }
  static void TearDownTestSuite() {
    delete run_;
    delete scene_;
    delete man_;
    delete tree_;
    delete bar_;
  }

  // The frame as it should look below the caption strip: the background, the runner's frame
  // k at (x, 140) without its colour-0 pixels, and the foreground's block over him.
  static uint8_t below_strip(int px, int py, int x, int k) {
    uint8_t v = scene_->at(px, py);
    if (px >= x && px <= x + 24 && py >= 140 && py <= 184) {
      const uint8_t m = man_->at(10 + 45 * k + px - x, 3 + py - 140);
      if (m != 0) v = m;
      const uint8_t t = tree_->at(px, py);
      if (t != 0) v = t;
    }
    return v;
  }

  // The strip rows 0 to 15: the bar, and the caption's glyph rows 0 to 6 on every second row
  // from row 2 (the graphics library's 640 x 200 layout on the 320 x 200 screen).
  static uint8_t strip(int px, int py, const char* caption) {
    uint8_t v = bar_->at(px, py);
    if (caption == nullptr || py < 2 || py % 2 != 0 || px < 1) return v;
    const size_t i = static_cast<size_t>(px - 1) / 8;
    if (i >= std::string(caption).size()) return v;
    const uint8_t row = pc::kFont8x8[static_cast<uint8_t>(caption[i])][py / 2 - 1];
    return (row >> (7 - (px - 1) % 8)) & 1 ? 15 : v;
  }

  inline static scenario::Run* run_ = nullptr;
  inline static demotest::BookPicture* scene_ = nullptr;
  inline static demotest::BookPicture* man_ = nullptr;
  inline static demotest::BookPicture* tree_ = nullptr;
  inline static demotest::BookPicture* bar_ = nullptr;
};

TEST_F(Race, SevenRunsOfTheTablesFramesTwiceOver) {
  ASSERT_EQ(run_->status, 0) << run_->err;
  EXPECT_EQ(run_->out, "");
  const auto all = visits(*run_);
  ASSERT_EQ(all.size(), 2u);
  for (const auto& runs : all) {
    ASSERT_EQ(runs.size(), 7u);
    for (int r = 0; r < 7; ++r) {
      EXPECT_EQ(static_cast<int>(runs[r].frames.size()), kRuns[r].frames) << "run " << r;
      ASSERT_NE(runs[r].after, nullptr) << "run " << r;
      EXPECT_EQ(runs[r].after->why, "key");
      // Between runs the last frame stays until the key.
      EXPECT_TRUE(scenario::same_pixels(*runs[r].frames.back(), *runs[r].after));
    }
  }
}

TEST_F(Race, EveryFrameShowsTheRunnerAtHisPlaceBehindTheForeground) {
  ASSERT_EQ(scene_->w, 320);
  ASSERT_EQ(scene_->h, 200);
  for (const auto& runs : visits(*run_)) {
    ASSERT_EQ(runs.size(), 7u);
    for (int r = 0; r < 7; ++r) {
      const auto& frames = runs[r].frames;
      ASSERT_EQ(static_cast<int>(frames.size()), kRuns[r].frames);
      for (int f = 0; f < kRuns[r].frames; ++f) {
        const int x = kRuns[r].first_x - 3 * f;
        if (f == kRuns[r].frames - 1) {
          EXPECT_EQ(x, kRuns[r].last_x) << "run " << r;
        }
        const Snapshot& s = *frames[f];
        // Row 16 holds the caption's last glyph row on page 0 only; the rest is the scene.
        for (int py = 17; py < 200; ++py) {
          for (int px = 0; px < 320; ++px) {
            const uint8_t want = below_strip(px, py, x, f % 7);
            if (s.at(px, py) != want) {
              scenario::keep_failure(s);
              FAIL() << "run " << r << " frame " << f << " (" << s.file << "): pixel (" << px
                     << ", " << py << ") is " << int(s.at(px, py)) << ", wanted " << int(want);
            }
          }
        }
      }
    }
  }
}

TEST_F(Race, TheCaptionTravelsWithTheStripAndIsLateInRunsOneThreeAndFour) {
  for (const auto& runs : visits(*run_)) {
    ASSERT_EQ(runs.size(), 7u);
    for (int r = 0; r < 7; ++r) {
      for (size_t f = 0; f < runs[r].frames.size(); ++f) {
        // A run whose first back page is 0 shows the bar alone in its first frame.
        const bool late = f == 0 && kRuns[r].first_back_page == 0;
        const char* caption = late ? nullptr : kRuns[r].caption;
        const Snapshot& s = *runs[r].frames[f];
        for (int py = 0; py < 16; ++py) {
          for (int px = 0; px < 320; ++px) {
            if (s.at(px, py) != strip(px, py, caption)) {
              scenario::keep_failure(s);
              FAIL() << "run " << r << " frame " << f << " (" << s.file << "): strip pixel (" << px
                     << ", " << py << ") is " << int(s.at(px, py));
            }
          }
        }
      }
    }
  }
}

TEST_F(Race, FramesFlipBetweenPagesZeroAndOneEveryFiftyMilliseconds) {
  // The shown page of each frame, from the trace: a visit's 92 frames and its last
  // GXSETPAGE (0) before text mode.
  std::vector<int> pages;
  for (const auto& e : run_->events("page")) pages.push_back(std::stoi(e.args));
  ASSERT_EQ(pages.size(), 2u * 93u);
  for (int visit = 0; visit < 2; ++visit) {
    size_t at = static_cast<size_t>(visit) * 93;
    for (int r = 0; r < 7; ++r) {
      EXPECT_EQ(pages[at], kRuns[r].first_back_page) << "visit " << visit << " run " << r;
      for (int f = 1; f < kRuns[r].frames; ++f) {
        EXPECT_EQ(pages[at + f], 1 - pages[at + f - 1]);
      }
      at += static_cast<size_t>(kRuns[r].frames);
    }
    EXPECT_EQ(pages[at], 0);
  }
  for (const auto& runs : visits(*run_)) {
    for (const RaceRun& r : runs) {
      for (size_t f = 1; f < r.frames.size(); ++f) {
        EXPECT_EQ(r.frames[f]->ms - r.frames[f - 1]->ms, 50u) << r.frames[f]->file;
      }
      // The last frame's pause comes before the key wait.
      EXPECT_EQ(r.after->ms - r.frames.back()->ms, 50u) << r.after->file;
    }
  }
  // The mode switch: the graphics library's 640 x 200 mode, then the kit's 320 x 200.
  const auto modes = run_->lines_matching("mode");
  const auto first = std::find(modes.begin(), modes.end(), "mode 0x0E");
  ASSERT_NE(first, modes.end());
  ASSERT_LT(first + 2, modes.end());
  EXPECT_EQ(first[1], "mode 0x0D");
  EXPECT_EQ(first[2], "mode 0x03");
}

TEST_F(Race, KeysDuringARunAreSwallowedByItsPauses) {
  // Keys typed while run 0 plays do not end the wait after it; the next key does.
  const scenario::Run run = scenario::run_tessellon(
      {"--snap-on", "key,flip"}, "space right enter space +500 a +300 b c d e f g h i esc");
  ASSERT_EQ(run.status, 0) << run.err;
  const auto all = visits(run);
  ASSERT_EQ(all.size(), 1u);
  ASSERT_EQ(all[0].size(), 7u);
  EXPECT_EQ(all[0][0].frames.size(), 47u);
  EXPECT_EQ(all[0][1].frames.size(), 23u);
}

// The race's failures: each prints its message and goes back to the menu.
struct Failure {
  const char* entry;   // stored name of the entry changed
  const char* rename;  // null: damaged instead
  const char* printed;
  const char* keys;
};

TEST(RaceFailures, DamagedOrMissingPicturesPrintThePartsMessages) {
  const Failure cases[] = {
      {"PALAD3  .PCX", "PALADX  .PCX", "pcxLibImage error: -14\n", "space right enter space esc"},
      {"BAR2    .PCX", nullptr, "pcxLibImage error: -5\n", "space right enter space esc"},
      {"TREE5   .PCX", "TREEX   .PCX", "pcxLibImage error: -14\n", "space right enter space esc"},
      // A runner that does not load shows when he is first drawn: the run ends on the text
      // screen and two keys end the demonstration.
      {"GREEK   .PCX", "GREEKX  .PCX", "TransPut error: -28\n", "space right enter space a b esc"},
  };
  for (const Failure& c : cases) {
    SCOPED_TRACE(c.entry);
    demotest::ChangedLibrary lib(c.entry, c.rename);
    scenario::RunOptions options;
    options.cwd = lib.dir;
    const scenario::Run run = scenario::run_tessellon({"--snap-on", "key,mode"}, c.keys, options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.printed);
    // The message stands on the text screen (the last picture before a mode set keeps it).
    int shown = 0;
    for (const Snapshot& s : run.snaps) {
      shown += s.mode == 0x03 && scenario::count_color(s, 7, scenario::Rect{0, 0, 639, 15}) > 20;
    }
    EXPECT_GT(shown, 0);
    // Back in the menu, where Esc ends the program.
    EXPECT_EQ(run.snaps.back().mode, 0x10);
  }
}

TEST(RaceFailures, WithoutTheLibraryTheOpeningErrorIsPrinted) {
  const auto dir = std::filesystem::temp_directory_path() / "tess-zeno-nolib";
  std::filesystem::create_directories(dir);
  scenario::RunOptions options;
  options.cwd = dir;
  const scenario::Run run = scenario::run_tessellon({}, "space right enter space esc", options);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "gxOpenLib error: -1\n");
  std::filesystem::remove_all(dir);
}

}  // namespace
