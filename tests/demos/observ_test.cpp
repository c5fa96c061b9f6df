// The sequence puzzle seen through the whole program: menu position 5, no board.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/demos/demo_support.h"

namespace {

using scenario::Rect;
using scenario::Snapshot;

// Opening key, five Right arrows and Enter to tile 5, the prompt's key, the answer's key,
// Esc in the menu. Snapshot 7 is the prompt's wait, 8 the answer's.
constexpr const char* kKeys = "space right right right right right enter a b esc";
constexpr size_t kPrompt = 7;
constexpr size_t kAnswer = 8;

struct Piece {
  int sx;      // source x; rows 14 on
  int x1, x2;  // screen columns; rows 50 to 100
};
const Piece kPieces[6] = {{10, 50, 103},   {64, 150, 200},  {115, 250, 300},
                          {168, 350, 397}, {216, 447, 500}, {275, 550, 590}};
const Piece kAnswerPiece = {317, 550, 598};

const uint8_t kHatch[8] = {0x82, 0x44, 0x28, 0x10, 0x28, 0x44, 0x82, 0x01};
const char kPromptText[] = "Please draw the next symbol (?) on a sheet of paper and press Enter";

// How many pixels of the piece differ from its rectangle of the picture.
int piece_differences(const Snapshot& s, const demotest::BookPicture& letter, const Piece& p) {
  int n = 0;
  for (int y = 50; y <= 100; ++y) {
    for (int x = p.x1; x <= p.x2; ++x) n += s.at(x, y) != letter.at(p.sx + x - p.x1, 14 + y - 50);
  }
  return n;
}

::testing::AssertionResult piece_at(const Snapshot& s, const demotest::BookPicture& letter,
                                    const Piece& p) {
  for (int y = 50; y <= 100; ++y) {
    for (int x = p.x1; x <= p.x2; ++x) {
      const uint8_t want = letter.at(p.sx + x - p.x1, 14 + y - 50);
      if (s.at(x, y) != want) {
        scenario::keep_failure(s);
        return ::testing::AssertionFailure()
               << "piece at " << p.x1 << ": pixel (" << x << ", " << y << ") is " << int(s.at(x, y))
               << ", wanted " << int(want);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

class Puzzle : public demotest::BookRun<Puzzle> {
 public:
  static std::string keys() { return kKeys; }
  static void SetUpTestSuite() {
    demotest::BookRun<Puzzle>::SetUpTestSuite();
    letter_ = new demotest::BookPicture(demotest::book_picture("letter2.pcx"));
  }
  static void TearDownTestSuite() {
    delete letter_;
    demotest::BookRun<Puzzle>::TearDownTestSuite();
  }
  inline static demotest::BookPicture* letter_ = nullptr;
};

TEST_F(Puzzle, EveryPieceIsItsRectangleOfThePicture) {
  const Snapshot* s = shot(kPrompt, 0x10);
  ASSERT_NE(s, nullptr);
  ASSERT_GE(letter_->w, 366);
  for (const Piece& p : kPieces) EXPECT_TRUE(piece_at(*s, *letter_, p));
}

TEST_F(Puzzle, TheBandIsAGreenHatchOnBrown) {
  const Snapshot* s = shot(kPrompt, 0x10);
  ASSERT_NE(s, nullptr);
  // Colour 0 shows brown from the band on; the hatch's clear bits are colour 0.
  EXPECT_EQ(s->palette[0][0], 170);
  EXPECT_EQ(s->palette[0][1], 85);
  EXPECT_EQ(s->palette[0][2], 0);
  EXPECT_TRUE(demotest::pattern_in(*s, Rect{0, 26, 639, 49}, kHatch, 2, 0));
  EXPECT_TRUE(demotest::pattern_in(*s, Rect{0, 101, 639, 227}, kHatch, 2, 0));
  EXPECT_TRUE(demotest::pattern_in(*s, Rect{0, 50, 49, 100}, kHatch, 2, 0));
  EXPECT_TRUE(demotest::pattern_in(*s, Rect{104, 50, 149, 100}, kHatch, 2, 0));
  EXPECT_TRUE(demotest::pattern_in(*s, Rect{591, 50, 639, 100}, kHatch, 2, 0));
  EXPECT_TRUE(scenario::has_rect(*s, Rect{0, 0, 639, 25}, 0));
  EXPECT_TRUE(scenario::has_rect(*s, Rect{0, 228, 639, 299}, 0));
}

TEST_F(Puzzle, ThePromptAndThenTheAnswerOverTheSixthPiece) {
  const Snapshot* prompt = shot(kPrompt, 0x10);
  const Snapshot* answer = shot(kAnswer, 0x10);
  ASSERT_NE(prompt, nullptr);
  ASSERT_NE(answer, nullptr);
  EXPECT_TRUE(demotest::text_at(*prompt, 26, 300, kPromptText, 1, 15, 0));
  EXPECT_TRUE(piece_at(*answer, *letter_, kAnswerPiece));
  // Everything else stays as it was.
  EXPECT_TRUE(scenario::same_pixels(*prompt, *answer, Rect{0, 0, 549, 349}));
  EXPECT_TRUE(scenario::same_pixels(*prompt, *answer, Rect{599, 0, 639, 349}));
}

TEST_F(Puzzle, EachRevealTakesItsExplodeSteps) {
  // Variant 1 over w x 51 one-pixel cells has max(ceil(w / 2), 26) steps; variant 2, with
  // fewer columns than rows, 26. Pauses of 120 ms.
  const int steps = 27 + 26 + 26 + 26 + 27 + 26;
  ASSERT_GT(run_->snaps.size(), kAnswer);
  const uint32_t menu_enter = run_->snaps[kPrompt - 1].ms;
  const uint32_t prompt = run_->snaps[kPrompt].ms;
  EXPECT_GE(prompt - menu_enter, uint32_t(steps * 120));
  EXPECT_LE(prompt - menu_enter, uint32_t(steps * 120 + 5));
  EXPECT_EQ(run_->snaps[kAnswer].ms - prompt, 26u * 120u);
}

// An extended key at the first wait gives two codes: the answer shows and the puzzle ends.
TEST(PuzzleKeys, ACursorKeyAtTheFirstWaitSatisfiesBoth) {
  const scenario::Run run = scenario::run_tessellon(
      {"--snap-on", "key,mode"}, "space right right right right right enter up esc");
  ASSERT_EQ(run.status, 0) << run.err;
  const demotest::BookPicture letter = demotest::book_picture("letter2.pcx");
  // Key waits: the opening, six in the menu, the prompt, and the menu again: the answer's
  // wait was satisfied by the key's second code.
  std::vector<size_t> waits;
  for (size_t i = 0; i < run.snaps.size(); ++i) {
    if (run.snaps[i].why == "key") waits.push_back(i);
  }
  ASSERT_EQ(waits.size(), 9u);
  const Snapshot& prompt = run.snaps[waits[7]];
  EXPECT_TRUE(demotest::text_at(prompt, 26, 300, kPromptText, 1, 15, 0));
  EXPECT_EQ(run.snaps[waits[8]].mode, 0x10);
  // The last picture before graphics close shows the answer.
  ASSERT_LT(waits[7] + 1, waits[8]);
  const Snapshot& closing = run.snaps[waits[7] + 1];
  EXPECT_EQ(closing.why, "mode");
  EXPECT_EQ(closing.mode, 0x10);
  EXPECT_TRUE(piece_at(closing, letter, kAnswerPiece));
}

TEST(PuzzleKeys, EscDuringARevealLeavesThatPieceHalfShown) {
  // Esc 1 s into the puzzle cuts the first piece's reveal (27 steps of 120 ms) short; the
  // other pieces follow, and the waits are as before.
  const scenario::Run run =
      scenario::run_tessellon({}, "space right right right right right enter +1000 esc a b esc");
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_GT(run.snaps.size(), kPrompt);
  const Snapshot& s = run.snaps[kPrompt];
  const demotest::BookPicture letter = demotest::book_picture("letter2.pcx");
  EXPECT_GT(piece_differences(s, letter, kPieces[0]), 0);
  for (int i = 1; i < 6; ++i) EXPECT_TRUE(piece_at(s, letter, kPieces[i])) << i;
  // The middle of the first piece is there, its corners not yet.
  EXPECT_EQ(s.at(76, 75), letter.at(10 + 26, 14 + 25));
}

TEST(PuzzleKeys, AnUndecodablePictureReturnsToTheMenuAtOnce) {
  demotest::ChangedLibrary lib("LETTER2 .PCX", nullptr);
  scenario::RunOptions options;
  options.cwd = lib.dir;
  const scenario::Run run =
      scenario::run_tessellon({}, "space right right right right right enter esc", options);
  ASSERT_EQ(run.status, 0) << run.err;
  // Opening, six menu waits, and the next visit's first wait: no band, no prompt.
  ASSERT_EQ(run.snaps.size(), 8u);
  EXPECT_EQ(run.snaps[7].mode, 0x10);
  EXPECT_LE(run.snaps[7].ms - run.snaps[6].ms, 2u);  // a clock read or two, no pause
  EXPECT_TRUE(scenario::same_pixels(run.snaps[6], run.snaps[7]));
}

}  // namespace
