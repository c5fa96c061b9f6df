// The program headless with key scripts: the opening picture, the menu's highlight box, the
// boards and the ways out, on libraries whose every pixel the test knows.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/picture_library.h"
#include "tests/support/scenario.h"

namespace {

namespace fs = std::filesystem;
using scenario::Rect;
using scenario::Snapshot;
using shelltest::Picture;

// Box corners of the nine tiles on the menu screen.
constexpr int kTile[9][2] = {{27, 14},   {213, 14}, {398, 14},  {27, 114}, {213, 114},
                             {398, 114}, {27, 221}, {213, 221}, {398, 221}};

// Test pictures. The menu and board patterns never use colour 15, so white there can only
// be the highlight box or the caption.
uint8_t dots(int x, int y) {
  return static_cast<uint8_t>((x / 3 + y / 5) % 16);
}
uint8_t menu(int x, int y) {
  return static_cast<uint8_t>((x * 7 / 5 + y / 3) % 15);
}
uint8_t board(int x, int y) {
  return static_cast<uint8_t>((x / 5 + y / 7) % 14 + 1);
}

constexpr int kMenuW = 620, kMenuH = 330;    // at (10, 10)
constexpr int kBoardW = 600, kBoardH = 440;  // at (0, 10)

// A folder of its own holding the given library as iter.gxl (or none).
struct Folder {
  fs::path path;
  explicit Folder(const std::vector<Picture>* pictures) {
    std::string pattern = (fs::temp_directory_path() / "tess-shell-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      ADD_FAILURE() << "cannot make a folder for the library";
      return;
    }
    path = pattern;
    if (pictures != nullptr) shelltest::write_library(path / "iter.gxl", *pictures);
  }
  ~Folder() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
};

const std::vector<Picture>& known_pictures() {
  static const std::vector<Picture> pictures = {
      {"dots1.pcx", 640, 480, dots},
      {"menu2.pcx", kMenuW, kMenuH, menu},
      {"board3.pcx", kBoardW, kBoardH, board},
  };
  return pictures;
}

scenario::Run run_with(const std::vector<Picture>* pictures, const std::string& keys) {
  Folder folder(pictures);
  scenario::RunOptions options;
  options.cwd = folder.path;
  return scenario::run_tessellon({}, keys, options);
}

Rect box_area(int tile) {
  return Rect{kTile[tile][0], kTile[tile][1], kTile[tile][0] + 155, kTile[tile][1] + 80};
}

// The white outline 3 pixels thick within x+1..x+154, y+1..y+79. Its four outermost corner
// pixels lie beside both the thick horizontal and the thick vertical lines and stay unset.
std::array<Rect, 4> box_bands(int tile) {
  const int x = kTile[tile][0], y = kTile[tile][1];
  return {Rect{x + 2, y + 1, x + 153, y + 3}, Rect{x + 2, y + 77, x + 153, y + 79},
          Rect{x + 1, y + 2, x + 3, y + 78}, Rect{x + 152, y + 2, x + 154, y + 78}};
}
constexpr int kBoxPixels = 2 * 152 * 3 + 2 * 3 * 77 - 4 * 4;

::testing::AssertionResult has_box(const Snapshot& s, int tile) {
  for (const Rect& band : box_bands(tile)) {
    if (auto result = scenario::has_rect(s, band, 15); !result) {
      return result << " (tile " << tile << ")";
    }
  }
  return ::testing::AssertionSuccess();
}

// Which tiles carry a complete box.
std::vector<int> boxed_tiles(const Snapshot& s) {
  std::vector<int> tiles;
  for (int t = 0; t < 9; t++) {
    if (has_box(s, t)) tiles.push_back(t);
  }
  return tiles;
}

// Every pixel of `r` shows `picture` placed at (left, top).
::testing::AssertionResult shows_picture(const Snapshot& s, Rect r, int left, int top,
                                         uint8_t (*picture)(int, int)) {
  for (int y = r.y0; y <= r.y1; y++) {
    for (int x = r.x0; x <= r.x1; x++) {
      const uint8_t want = picture(x - left, y - top);
      if (s.at(x, y) != want) {
        scenario::keep_failure(s);
        return ::testing::AssertionFailure()
               << s.file << " (" << x << ", " << y << ") is " << int(s.at(x, y))
               << ", the picture has " << int(want);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

std::vector<std::string> modes(const scenario::Run& run) {
  std::vector<std::string> out;
  for (const auto& e : run.events("mode")) out.push_back(e.args);
  return out;
}

// Modes set after the first menu screen (0x10) was opened.
std::vector<std::string> modes_after_first_menu(const scenario::Run& run) {
  const std::vector<std::string> all = modes(run);
  auto first = std::find(all.begin(), all.end(), "0x10");
  if (first == all.end()) return {};
  return {first + 1, all.end()};
}

// Trace events of one kind from the opening of the first menu screen on.
std::vector<scenario::TraceEvent> since_first_menu(const scenario::Run& run,
                                                   const std::string& prefix) {
  const auto menus = run.events("mode 0x10");
  std::vector<scenario::TraceEvent> out;
  if (menus.empty()) return out;
  for (const auto& e : run.events(prefix)) {
    if (e.ms >= menus[0].ms) out.push_back(e);
  }
  return out;
}

// ---- opening, box moves and Esc: one run ---------------------------------------------------

class MenuMoves : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    run_ = new scenario::Run(run_with(&known_pictures(), "enter right right esc"));
  }
  static void TearDownTestSuite() {
    delete run_;
    run_ = nullptr;
  }
  static scenario::Run* run_;
};
scenario::Run* MenuMoves::run_ = nullptr;

TEST_F(MenuMoves, OpeningPictureFillsTheScreenFromTheOrigin) {
  ASSERT_GE(run_->snaps.size(), 1u);
  const Snapshot& open = run_->snaps[0];
  EXPECT_EQ(open.mode, 0x12);
  EXPECT_TRUE(shows_picture(open, Rect{0, 0, 639, 479}, 0, 0, dots));
}

TEST_F(MenuMoves, FirstVisitShowsTheMenuWithTheBoxOnTileZero) {
  ASSERT_EQ(run_->snaps.size(), 4u);
  const Snapshot& first = run_->snaps[1];
  EXPECT_EQ(first.mode, 0x10);
  EXPECT_EQ(boxed_tiles(first), std::vector<int>{0});
  // Inside and outside the outline the menu picture is untouched.
  const Rect b = box_area(0);
  EXPECT_TRUE(shows_picture(first, Rect{b.x0 + 4, b.y0 + 4, b.x1 - 4, b.y1 - 4}, 10, 10, menu));
  EXPECT_TRUE(shows_picture(first, Rect{b.x0, b.y0, b.x1, b.y0}, 10, 10, menu));
  EXPECT_TRUE(shows_picture(first, box_area(4), 10, 10, menu));
  // The picture's own edges: nothing of it beyond (629, 339).
  EXPECT_TRUE(scenario::has_rect(first, Rect{630, 0, 639, 339}, 0));
}

TEST_F(MenuMoves, RightTwiceMovesTheBoxAndPutsBackTileZero) {
  ASSERT_EQ(run_->snaps.size(), 4u);
  EXPECT_EQ(boxed_tiles(run_->snaps[2]), std::vector<int>{1});
  const Snapshot& third = run_->snaps[3];
  EXPECT_EQ(boxed_tiles(third), std::vector<int>{2});
  EXPECT_TRUE(shows_picture(third, box_area(0), 10, 10, menu));
  // Against the first visit's screen only the two box areas differ (the instruction line
  // below the picture is the same at every step).
  const Snapshot& first = run_->snaps[1];
  EXPECT_TRUE(scenario::same_pixels(first, third, Rect{0, 0, 639, box_area(0).y0 - 1}));
  EXPECT_TRUE(scenario::same_pixels(first, third, Rect{0, box_area(0).y1 + 1, 639, 349}));
  EXPECT_TRUE(
      scenario::same_pixels(first, third, Rect{box_area(0).x1 + 1, 0, box_area(2).x0 - 1, 349}));
  EXPECT_GT(scenario::count_color(first, 15, Rect{75, 340, 639, 347}), 0) << "instruction line";
}

TEST_F(MenuMoves, EscEndsAtOnceWithStatusZeroAndNoFarewell) {
  EXPECT_EQ(run_->status, 0) << run_->err;
  const auto exits = run_->events("exit");
  ASSERT_EQ(exits.size(), 1u);
  EXPECT_EQ(exits[0].args, "0");
  // After the menu's screen only text mode: no farewell on 640 x 480.
  EXPECT_EQ(modes_after_first_menu(*run_), std::vector<std::string>{"0x03"});
  EXPECT_EQ(run_->events("read").size(), 4u);
  // Showing pictures never touches the palette.
  EXPECT_TRUE(since_first_menu(*run_, "palette").empty());
  EXPECT_TRUE(since_first_menu(*run_, "dac").empty());
}

TEST(MenuOpening, PictureLargerThanTheScreenIsCutAtItsEdges) {
  const std::vector<Picture> pictures = {{"dots1.pcx", 700, 520, dots}};
  const scenario::Run run = run_with(&pictures, "enter esc");
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_GE(run.snaps.size(), 1u);
  EXPECT_TRUE(shows_picture(run.snaps[0], Rect{0, 0, 639, 479}, 0, 0, dots));
}

TEST(MenuOpening, AnArrowClosesTheOpeningAndLeavesNothingBehind) {
  // getch takes the arrow's first code; the second must not be waited for or reach the menu.
  const scenario::Run run = run_with(&known_pictures(), "right esc");
  EXPECT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(run.snaps.size(), 2u);
  EXPECT_EQ(run.snaps[1].mode, 0x10);
  EXPECT_EQ(boxed_tiles(run.snaps[1]), std::vector<int>{0});
}

// ---- wrap-around and keys that do nothing --------------------------------------------------

struct WrapCase {
  const char* keys;
  int tile;
};
void PrintTo(const WrapCase& c, std::ostream* os) {
  *os << '"' << c.keys << "\" -> " << c.tile;
}

class MenuWrap : public ::testing::TestWithParam<WrapCase> {};

TEST_P(MenuWrap, BoxLandsOnTheTile) {
  const scenario::Run run =
      run_with(&known_pictures(), std::string("enter ") + GetParam().keys + " esc");
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_GE(run.snaps.size(), 2u);
  const Snapshot& last = run.snaps.back();
  EXPECT_EQ(boxed_tiles(last), std::vector<int>{GetParam().tile});
  // Wherever the box went before, the tiles it left show the menu again.
  for (int t = 0; t < 9; t++) {
    if (t == GetParam().tile) continue;
    EXPECT_TRUE(shows_picture(last, box_area(t), 10, 10, menu)) << t;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Keys, MenuWrap,
    ::testing::Values(WrapCase{"left", 8}, WrapCase{"left right", 0}, WrapCase{"left left left", 6},
                      WrapCase{"right right right right right right right right right", 0}));

TEST(MenuKeys, OtherKeysChangeNothing) {
  const scenario::Run run = run_with(&known_pictures(), "enter right up down a Q f1 space esc");
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(run.snaps.size(), 9u);
  EXPECT_EQ(boxed_tiles(run.snaps[2]), std::vector<int>{1});
  for (size_t i = 3; i < run.snaps.size(); i++) {
    EXPECT_TRUE(scenario::same_pixels(run.snaps[2], run.snaps[i])) << run.snaps[i].file;
  }
}

// ---- boards and the demonstrations without one ---------------------------------------------

TEST(MenuBoards, EnterOnTileTwoShowsItsBoardThenComesBackToTileTwo) {
  // The key after the board is a letter: the superellipses take it, or the menu ignores it.
  const scenario::Run run = run_with(&known_pictures(), "enter right right enter enter a esc");
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_GE(run.snaps.size(), 6u);
  const Snapshot& b = run.snaps[4];
  EXPECT_EQ(b.mode, 0x12);
  EXPECT_TRUE(shows_picture(b, Rect{0, 10, kBoardW - 1, 10 + kBoardH - 1}, 0, 10, board));
  // Exactly the picture: nothing above it, nothing in the column and row past it.
  EXPECT_TRUE(scenario::has_rect(b, Rect{0, 0, 639, 9}, 0));
  EXPECT_TRUE(scenario::has_rect(b, Rect{kBoardW, 10, 639, 459}, 0));
  EXPECT_TRUE(scenario::has_rect(b, Rect{0, 10 + kBoardH, 639, 459}, 0));
  // The caption's five blanks put its first letter at 140; all of it is white on black.
  const Rect caption{100, 460, 639, 467};
  EXPECT_EQ(scenario::count_color(b, 15, caption) + scenario::count_color(b, 0, caption), 540 * 8);
  EXPECT_EQ(scenario::count_color(b, 15, Rect{100, 460, 139, 467}), 0);
  EXPECT_GT(scenario::count_color(b, 15, Rect{140, 460, 147, 467}), 0);
  EXPECT_GT(scenario::count_color(b, 15, Rect{316, 460, 323, 467}), 0) << "last letter";
  EXPECT_EQ(scenario::count_color(b, 15, Rect{324, 460, 639, 467}), 0);

  const Snapshot& back = run.snaps.back();
  EXPECT_EQ(back.mode, 0x10);
  EXPECT_EQ(boxed_tiles(back), std::vector<int>{2});
}

class MenuNoBoard : public ::testing::TestWithParam<int> {};

TEST_P(MenuNoBoard, EnterGoesStraightToTheDemonstration) {
  std::string keys = "enter";
  for (int i = 0; i < GetParam(); i++) keys += " right";
  keys += " enter";
  // The script ends in the demonstration or at the next menu visit.
  const scenario::Run run = run_with(&known_pictures(), keys);
  EXPECT_EQ(run.status, 3) << run.err;
  for (const std::string& m : modes_after_first_menu(run)) EXPECT_NE(m, "0x12");
  // No key wait in between: the next one is the demonstration's or the next menu's.
  ASSERT_GE(run.snaps.size(), 3u);
  for (size_t i = 1; i < run.snaps.size(); i++) EXPECT_EQ(run.snaps[i].mode, 0x10) << i;
}

INSTANTIATE_TEST_SUITE_P(Positions, MenuNoBoard, ::testing::Values(3, 5, 6));

TEST(MenuQuit, EnterOnTheQuitTileEndsThroughTheFarewellWithoutAKeyWait) {
  const scenario::Run run = run_with(&known_pictures(), "enter left enter");
  EXPECT_EQ(run.status, 0) << run.err;
  // The opening and the menu's two steps; no board waits for a key.
  EXPECT_EQ(run.snaps.size(), 3u);
  EXPECT_EQ(run.events("read").size(), 3u);
  const auto exits = run.events("exit");
  ASSERT_EQ(exits.size(), 1u);
  EXPECT_EQ(exits[0].args, "0");
}

// ---- pictures that cannot be shown ---------------------------------------------------------

struct DarkCase {
  const char* what;
  bool library;
  std::vector<Picture> pictures;
};
void PrintTo(const DarkCase& c, std::ostream* os) {
  *os << c.what;
}

class MenuWithoutPictures : public ::testing::TestWithParam<DarkCase> {};

// Nothing of a picture appears, and the program goes its usual way to the end.
TEST_P(MenuWithoutPictures, ScreensStayBlackAndTheProgramRuns) {
  const DarkCase& c = GetParam();
  const scenario::Run run =
      run_with(c.library ? &c.pictures : nullptr, "enter right right enter enter a esc");
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_GE(run.snaps.size(), 6u);
  EXPECT_EQ(scenario::count_color(run.snaps[0], 0), 640 * 480);
  // The menu: the box and the instruction line only.
  const Snapshot& m = run.snaps[1];
  EXPECT_EQ(boxed_tiles(m), std::vector<int>{0});
  EXPECT_EQ(scenario::count_color(m, 0, Rect{0, 0, 639, 339}), 640 * 340 - kBoxPixels);
  // The board: the caption only.
  const Snapshot& b = run.snaps[4];
  EXPECT_EQ(b.mode, 0x12);
  EXPECT_EQ(scenario::count_color(b, 0, Rect{0, 0, 639, 459}), 640 * 460);
  EXPECT_GT(scenario::count_color(b, 15, Rect{140, 460, 323, 467}), 0);
}

// A picture too large for any screen: its virtual picture cannot be made.
std::vector<Picture> huge_pictures() {
  auto blank = [](int, int) -> uint8_t { return 9; };
  return {{"dots1.pcx", 4000, 480, blank},
          {"menu2.pcx", 2000, 1200, blank},
          {"board3.pcx", 3000, 900, blank}};
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MenuWithoutPictures,
    ::testing::Values(DarkCase{"NoLibrary", false, {}}, DarkCase{"EmptyLibrary", true, {}},
                      DarkCase{"NoSuchEntries", true, {{"other.pcx", 16, 16, dots}}},
                      DarkCase{"TooLarge", true, huge_pictures()}),
    [](const auto& info) { return std::string(info.param.what); });

// ---- the book's own library ----------------------------------------------------------------

TEST(MenuBookLibrary, MovesPutBackTheRealMenuPicture) {
  const fs::path lib = fs::path(TESS_BINARY_DIR) / "iter.gxl";
  const fs::path gxl = fs::path(TESS_BINARY_DIR) / "gxl";
  if (!fs::exists(lib) || !fs::exists(gxl)) GTEST_SKIP() << "iter.gxl or gxl not built";
  Folder folder(nullptr);
  const fs::path png = folder.path / "menu2.png";
  const scenario::Run extract =
      scenario::run_raw(gxl.string(), {"extract", lib.string(), "menu2.pcx", png.string()});
  ASSERT_EQ(extract.status, 0) << extract.err;
  Snapshot picture;
  ASSERT_TRUE(scenario::read_indexed_png(png, &picture));

  const scenario::Run run = scenario::run_tessellon({}, "enter right right enter enter a esc");
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_GE(run.snaps.size(), 6u);
  EXPECT_EQ(boxed_tiles(run.snaps[1]), std::vector<int>{0});
  const Snapshot& third = run.snaps[3];
  EXPECT_EQ(boxed_tiles(third), std::vector<int>{2});
  const Rect b = box_area(0);
  for (int y = b.y0; y <= b.y1; y++) {
    for (int x = b.x0; x <= b.x1; x++) {
      ASSERT_EQ(third.at(x, y), picture.at(x - 10, y - 10)) << "(" << x << ", " << y << ")";
    }
  }
  EXPECT_EQ(run.snaps[4].mode, 0x12);
  EXPECT_GT(scenario::count_color(run.snaps[4], 15, Rect{140, 460, 323, 467}), 0);
}

}  // namespace
