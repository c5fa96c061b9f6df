// What every frame of Zeno's race shows, computed from the book's own pictures: the scene,
// the runner's frame at his place with the foreground over him, and the caption strip in the
// graphics library's 640 x 200 text layout. The race's frame counts, pages, pacing, keys and
// failures are the scenarios tests/scenarios/zeno_*.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gxkit/gxkit.h"
#include "machine/video_card.h"
#include "tests/support/scenario.h"

namespace {

using scenario::Snapshot;

// A picture of the book's library (build/iter.gxl), decoded by the kit in the test.
struct BookPicture {
  int w = 0;
  int h = 0;
  std::vector<uint8_t> px;  // colour numbers, w * h
  uint8_t at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};

BookPicture book_picture(const char* name) {
  BookPicture pic;
  gx::GXLIB lib;
  const std::string path = std::string(TESS_BINARY_DIR) + "/iter.gxl";
  if (gx::GXOPENLIB(1, path.c_str(), &lib, nullptr, 0) != 0) {
    ADD_FAILURE() << "cannot open " << path;
    return pic;
  }
  static unsigned char buffer[24576];
  gx::GXSETBUFFER(buffer, sizeof buffer);
  gx::GXHEADER vh;
  if (gx::PCXLIBIMAGE(0, &lib, name, &vh, -1) < 0) {
    ADD_FAILURE() << "cannot decode " << name;
  } else {
    pic.w = gx::virtual_width(vh);
    pic.h = gx::virtual_height(vh);
    pic.px.resize(static_cast<size_t>(pic.w) * pic.h);
    for (int y = 0; y < pic.h; y++)
      for (int x = 0; x < pic.w; x++)
        pic.px[static_cast<size_t>(y) * pic.w + x] = gx::virtual_pixel(vh, x, y);
    gx::PCXFREEIMAGE(&vh);
  }
  gx::GXCLOSELIB(&lib);
  return pic;
}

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
    EXPECT_EQ(run_->status, 0) << run_->err;
    scene_ = new BookPicture(book_picture("palad3.pcx"));
    man_ = new BookPicture(book_picture("greek.PCX"));
    tree_ = new BookPicture(book_picture("tree5.pcx"));
    bar_ = new BookPicture(book_picture("bar2.pcx"));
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
  inline static BookPicture* scene_ = nullptr;
  inline static BookPicture* man_ = nullptr;
  inline static BookPicture* tree_ = nullptr;
  inline static BookPicture* bar_ = nullptr;
};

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

}  // namespace
