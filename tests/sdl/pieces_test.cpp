// The window's pure parts: picture placement, frame change detection, screenshot names,
// audio alignment and drawing pace.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "audio_out.h"
#include "core/pace.h"
#include "display.h"
#include "frame_source.h"
#include "icon.h"
#include "machine/machine.h"
#include "output/card_watch.h"
#include "screenshot.h"

namespace {

using pc::sdl::Rect;

TEST(Placement, PictureIsTheLargestCentred4x3) {
  struct Case {
    int w, h;
    Rect r;
  };
  const Case cases[] = {
      {640, 480, {0, 0, 640, 480}},     {1920, 1080, {240, 0, 1440, 1080}},
      {1280, 1024, {0, 32, 1280, 960}}, {800, 800, {0, 100, 800, 600}},
      {641, 480, {0, 0, 640, 480}},     {0, 480, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const Rect r = pc::sdl::fit_4x3(c.w, c.h);
    EXPECT_EQ(r.x, c.r.x) << c.w << "x" << c.h;
    EXPECT_EQ(r.y, c.r.y) << c.w << "x" << c.h;
    EXPECT_EQ(r.w, c.r.w) << c.w << "x" << c.h;
    EXPECT_EQ(r.h, c.r.h) << c.w << "x" << c.h;
  }
}

// The window's first size fits, with its frame, in what the panels and docks leave of the
// desktop, and its frame is centred there.
TEST(Placement, TheWindowIsTheLargest4x3ThatFitsTheUsableAreaAndScaleIsCutToFit) {
  using pc::sdl::Borders;
  struct Case {
    int scale;
    Rect usable;
    Borders frame;
    pc::sdl::WindowSize size;
  };
  const Borders unknown{};
  const Borders titled{2, 30, 2, 2};
  const Case cases[] = {
      // 1366 x 768 with a 30 px panel along the bottom, then along the top.
      {0, {0, 0, 1366, 738}, unknown, {920, 690, false, 223, 48}},
      {0, {0, 0, 1366, 738}, titled, {941, 706, false, 212, 30}},
      {0, {0, 30, 1366, 738}, titled, {941, 706, false, 212, 60}},
      {0, {0, 0, 1366, 740}, unknown, {923, 692, false, 221, 48}},  // not only whole multiples
      {0, {0, 0, 1600, 860}, unknown, {1083, 812, false, 258, 48}},
      {0, {0, 0, 1920, 1050}, unknown, {1336, 1002, false, 292, 48}},
      {0, {1920, 0, 1920, 1080}, titled, {1397, 1048, false, 2181, 30}},  // a second monitor
      {0, {0, 0, 0, 0}, unknown, {640, 480, false, 0, 0}},  // the desktop's area unknown
      {0, {0, 0, 400, 300}, unknown, {336, 252, false, 32, 48}},
      {0, {0, 0, 300, 200}, unknown, {320, 240, false, 0, 48}},  // never smaller than half size
      {1, {0, 0, 1366, 740}, unknown, {640, 480, false, 363, 154}},
      {2, {0, 0, 1920, 1050}, unknown, {1280, 960, false, 320, 69}},
      {2, {0, 0, 1366, 740}, unknown, {923, 692, true, 221, 48}},  // too large: cut, and said so
      {3, {0, 0, 1920, 1050}, unknown, {1336, 1002, true, 292, 48}},
  };
  for (const Case& c : cases) {
    const pc::sdl::WindowSize size = pc::sdl::window_size(c.scale, c.usable, c.frame);
    const std::string where = std::to_string(c.scale) + " on " + std::to_string(c.usable.w) + "x" +
                              std::to_string(c.usable.h) + "+" + std::to_string(c.usable.y);
    EXPECT_EQ(size.w, c.size.w) << where;
    EXPECT_EQ(size.h, c.size.h) << where;
    EXPECT_EQ(size.cut, c.size.cut) << where;
    EXPECT_EQ(size.x, c.size.x) << where;
    EXPECT_EQ(size.y, c.size.y) << where;
    if (c.usable.w < 640 || c.usable.h < 480) continue;
    const Borders f = c.frame.top > 0 ? c.frame : Borders{0, 48, 0, 0};
    EXPECT_GE(size.y - f.top, c.usable.y) << where << ": the title bar under a panel";
    EXPECT_LE(size.y + size.h + f.bottom, c.usable.y + c.usable.h) << where << ": under a panel";
    EXPECT_GE(size.x - f.left, c.usable.x) << where;
    EXPECT_LE(size.x + size.w + f.right, c.usable.x + c.usable.w) << where;
  }
}

TEST(Cursor, HidesInFullScreenAndASecondAfterTheMouseStops) {
  struct Case {
    bool fullscreen;
    uint32_t now_ms, last_motion_ms;
    bool shown;
  };
  const Case cases[] = {
      {false, 5000, 5000, true}, {false, 5999, 5000, true},      {false, 6000, 5000, false},
      {true, 5000, 5000, false}, {false, 10, 4294967000u, true},  // the tick count wrapped
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pc::sdl::cursor_shown(c.fullscreen, c.now_ms, c.last_motion_ms), c.shown)
        << c.fullscreen << " " << c.now_ms << " " << c.last_motion_ms;
  }
}

TEST(CardWatch, SeesEveryChangeOfWhatTheCardShows) {
  pc::VideoCard card;
  pc::CardWatch watch;
  std::lock_guard<std::mutex> guard(card.lock());
  ASSERT_TRUE(card.set_mode(0x10));
  EXPECT_TRUE(watch.update(card));  // the first look is always new
  EXPECT_FALSE(watch.update(card));

  card.plane(3)[40000] = 0x01;  // on the hidden page: still a change of the card's memory
  EXPECT_TRUE(watch.update(card));
  EXPECT_FALSE(watch.update(card));
  card.set_palette(5, 33);
  EXPECT_TRUE(watch.update(card));
  card.set_dac(33, 1, 2, 3);
  EXPECT_TRUE(watch.update(card));
  card.set_start(32768);
  EXPECT_TRUE(watch.update(card));
  EXPECT_FALSE(watch.update(card));

  ASSERT_TRUE(card.set_mode(0x03));
  EXPECT_TRUE(watch.update(card));
  card.text()[0] = 0x0741;
  EXPECT_TRUE(watch.update(card));
  card.cursor_col = 5;
  EXPECT_TRUE(watch.update(card));
  EXPECT_FALSE(watch.update(card));

  watch.forget();
  EXPECT_TRUE(watch.update(card));
}

// The window's frames: new exactly when the scanned-out picture changed, and then that
// picture; drawing on the hidden page, a colour set to what it showed or one no pixel shows
// is no frame. The shown page of the 640x350 mode set to start 8 bytes before the planes'
// end runs on at their start, as the scan-out reads it.
TEST(FrameSource, ANewFrameIsAChangeOfWhatTheScanOutReads) {
  pc::VideoCard card;
  pc::sdl::FrameSource frames;
  ASSERT_TRUE(card.set_mode(0x10));
  std::vector<uint32_t> want(640 * 350);
  auto picture = [&] {
    card.scanout_argb(want.data());
    return frames.argb() == want;
  };
  ASSERT_TRUE(frames.take(card));  // the first take is always new
  EXPECT_TRUE(frames.uniform());
  EXPECT_FALSE(frames.take(card));

  struct Step {
    const char* what;
    std::function<void()> change;
    bool fresh;
  };
  const Step steps[] = {
      {"a byte on the hidden page", [&] { card.plane(2)[32768 + 5000] = 0x10; }, false},
      {"the last byte of the shown page", [&] { card.plane(3)[80 * 350 - 1] = 0x01; }, true},
      {"a byte past the shown page", [&] { card.plane(3)[80 * 350] = 0x01; }, false},
      {"a colour set to what it shows", [&] { card.set_palette(1, card.palette(1)); }, false},
      {"a colour no pixel shows", [&] { card.set_palette(9, 7); }, false},
      {"a colour changed", [&] { card.set_palette(8, 33); }, true},
      {"a DAC register of a colour shown", [&] { card.set_dac(33, 1, 2, 3); }, true},
      {"a flip to the hidden page", [&] { card.set_start(32768); }, true},
      {"drawing on the page shown before", [&] { card.plane(0)[100] = 0xFF; }, false},
      {"a page that wraps", [&] { card.set_start(65536 - 8); }, true},
      {"its row past the planes' end", [&] { card.plane(1)[3] = 0x80; }, true},
      {"a byte just past the wrapped page", [&] { card.plane(1)[80 * 350 - 8] = 0x55; }, false},
  };
  for (const Step& step : steps) {
    step.change();
    EXPECT_EQ(frames.take(card), step.fresh) << step.what;
    EXPECT_TRUE(picture()) << step.what << ": not the picture shown";
    EXPECT_FALSE(frames.take(card)) << step.what << ", looked at again";
  }
  EXPECT_FALSE(frames.uniform());

  ASSERT_TRUE(card.set_mode(0x03));
  EXPECT_TRUE(frames.take(card));
  card.text()[0] = 0x0741;
  EXPECT_TRUE(frames.take(card));
  card.cursor_col = 5;  // no cursor is scanned out
  EXPECT_FALSE(frames.take(card));
  frames.forget();
  EXPECT_TRUE(frames.take(card));
  EXPECT_EQ(frames.count(), 10u);
}

TEST(Screenshot, FolderFollowsTheUsersPicturesSetting) {
  const std::string dirs =
      "# written by xdg-user-dirs-update\n"
      "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
      "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  EXPECT_EQ(pc::sdl::screenshot_dir("/srv/pics", "/home/u", dirs), "/srv/pics/tessellon");
  EXPECT_EQ(pc::sdl::screenshot_dir(nullptr, "/home/u", dirs), "/home/u/Bilder/tessellon");
  EXPECT_EQ(pc::sdl::screenshot_dir("", "/home/u", "XDG_PICTURES_DIR=\"/data/p\"\n"),
            "/data/p/tessellon");
  EXPECT_EQ(pc::sdl::screenshot_dir(nullptr, "/home/u", "#XDG_PICTURES_DIR=\"/x\"\n"),
            "/home/u/Pictures/tessellon");
  EXPECT_EQ(pc::sdl::screenshot_dir(nullptr, "/home/u", ""), "/home/u/Pictures/tessellon");
}

TEST(Screenshot, NamesCarryTheTimeAndACountWithinOneSecond) {
  std::tm t{};
  t.tm_year = 126;
  t.tm_mon = 11;
  t.tm_mday = 20;
  t.tm_hour = 3;
  t.tm_min = 4;
  t.tm_sec = 5;
  EXPECT_EQ(pc::sdl::stamped_name(t, 0, ".png"), "tessellon-20261220-030405.png");
  EXPECT_EQ(pc::sdl::stamped_name(t, 2, ".png"), "tessellon-20261220-030405-2.png");
}

TEST(StreamAlign, SilenceTakesTheWholeCorrectionATonePartsOfIt) {
  constexpr int kRate = 48000;
  {
    pc::sdl::StreamAlign align(kRate);
    EXPECT_EQ(align.correction(-1200, true), -1200);  // start-up: render ahead of real time
    EXPECT_EQ(align.correction(0, true), 0);
  }
  {
    pc::sdl::StreamAlign align(kRate);
    // A tone sounds 20 ms off: each buffer moves it at most two milliseconds, in the
    // right direction, until it is close.
    int64_t error = 960;
    int steps = 0;
    while (error > kRate * 0.002 && steps < 1000) {
      const int64_t step = align.correction(error, false);
      ASSERT_GE(step, 0);
      ASSERT_LE(step, kRate / 500);
      error -= step;
      ++steps;
    }
    EXPECT_LE(error, kRate * 0.002 + 1);
    EXPECT_GT(steps, 5);
  }
  {
    pc::sdl::StreamAlign align(kRate);
    align.correction(0, false);
    EXPECT_EQ(align.correction(kRate / 4, false), kRate / 4);  // a stall: jump at once
    EXPECT_EQ(align.correction(-kRate / 4, false), -kRate / 4);
  }
}

TEST(Pace, DrawingRunsAtTheSpeedOfTheTimeAndIdleEarnsNoBurst) {
  using pc::advance_pace;
  const uint64_t second = pc::kTimerHz;
  // The curve's last step, 16,383 segments, takes about 2.7 s of wall time.
  uint64_t pace = 0;
  for (int i = 0; i < 16383; ++i) pace = advance_pace(pace, 0);
  EXPECT_NEAR(static_cast<double>(pace) / second, 16383.0 / 6000.0, 0.02);
  const uint64_t call = pc::kDrawCallCycles;
  // After a second of not drawing, the next work starts from now, not from the old pace.
  EXPECT_EQ(advance_pace(second, 2 * second), 2 * second + call);
  // Work ahead of real time stacks up.
  EXPECT_EQ(advance_pace(3 * second, second), 3 * second + call);
}

TEST(Icon, OneUnbrokenCurveThroughEveryCellInTwoColours) {
  for (int size : {16, 32, 48, 64, 256}) {
    const std::vector<uint8_t> px = pc::sdl::draw_icon(size);
    ASSERT_EQ(px.size(), static_cast<size_t>(size) * size);
    int ink = 0;
    for (uint8_t c : px) {
      ASSERT_TRUE(c == pc::sdl::kIconInk || c == pc::sdl::kIconPaper) << size;
      ink += c == pc::sdl::kIconInk;
    }
    // The ink is one piece (4-connected), so the curve never breaks, and it keeps off the edge.
    std::vector<bool> seen(px.size());
    std::vector<int> todo;
    for (size_t i = 0; i < px.size() && todo.empty(); ++i) {
      if (px[i] == pc::sdl::kIconInk) todo.push_back(static_cast<int>(i));
    }
    int reached = 0;
    while (!todo.empty()) {
      const int i = todo.back();
      todo.pop_back();
      if (seen[i] || px[i] != pc::sdl::kIconInk) continue;
      seen[i] = true;
      ++reached;
      const int x = i % size;
      const int y = i / size;
      ASSERT_TRUE(x > 0 && y > 0 && x < size - 1 && y < size - 1) << size;
      for (const int n : {i - 1, i + 1, i - size, i + size}) todo.push_back(n);
    }
    EXPECT_EQ(reached, ink) << size;
    // A Hilbert curve visits every cell: each cell of the grid holds ink.
    const int cells = size <= 32 ? 4 : 8;
    const int cell = size / cells;
    for (int cy = 0; cy < cells; ++cy) {
      for (int cx = 0; cx < cells; ++cx) {
        int in_cell = 0;
        for (int y = cy * cell; y < (cy + 1) * cell; ++y) {
          for (int x = cx * cell; x < (cx + 1) * cell; ++x) {
            in_cell += px[static_cast<size_t>(y) * size + x] == pc::sdl::kIconInk;
          }
        }
        EXPECT_GT(in_cell, 0) << size << ": cell " << cx << "," << cy;
      }
    }
  }
  uint8_t rgb[16][3];
  pc::sdl::icon_palette(rgb);
  EXPECT_EQ((std::vector<int>{rgb[1][0], rgb[1][1], rgb[1][2]}), (std::vector<int>{0, 0, 170}));
  EXPECT_EQ((std::vector<int>{rgb[14][0], rgb[14][1], rgb[14][2]}),
            (std::vector<int>{255, 255, 85}));
}

}  // namespace

TEST(WindowNote, LongLinesWrapAtBlanksAndLongWordsAreCut) {
  using pc::sdl::wrap_note;
  const struct {
    const char* text;
    size_t columns;
    std::vector<std::string> lines;
  } cases[] = {
      {"short", 38, {"short"}},
      {"the picture library iter.gxl (in /tmp/x) does not exist",
       20,
       {"the picture library", "iter.gxl (in /tmp/x)", "does not exist"}},
      {"  blanks   between  ", 38, {"blanks between"}},
      {"/a/very/long/folder/name", 10, {"/a/very/lo", "ng/folder/", "name"}},
      {"", 38, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(wrap_note(c.text, c.columns), c.lines) << c.text;
}
