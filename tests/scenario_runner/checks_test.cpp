// Every kind of check holds on a screen or trace that has what it names and fails on one
// that does not, so no scenario line can pass by saying nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/video_card.h"
#include "tests/scenario_runner/pixel_checks.h"
#include "tests/scenario_runner/trace_checks.h"
#include "tests/scenario_runner/words.h"

namespace {

using scenario::Snapshot;

// EXPECT_TRUE records a failure without leaving the function, so a line that does not split still
// goes on to its check with whatever words came back.
std::vector<std::string> words_of(const std::string& line) {
  std::string error;
  auto words = scenarios::split_words(line, &error);
  EXPECT_TRUE(error.empty()) << line;
  return words;
}

// 24 x 12: colour 1 everywhere, a 4 x 3 block of 5 at (2, 1), colour 7 along row 10 at
// x 0-2 and 5-7, and "A" in white at (16, 2).
Snapshot screen() {
  Snapshot s;
  s.file = "0000.png";
  s.w = 24;
  s.h = 12;
  s.px.assign(24 * 12, 1);
  auto set = [&](int x, int y, uint8_t c) { s.px[static_cast<size_t>(y) * 24 + x] = c; };
  for (int y = 1; y <= 3; y++)
    for (int x = 2; x <= 5; x++) set(x, y, 5);
  for (int x : {0, 1, 2, 5, 6, 7}) set(x, 10, 7);
  // Bit 7 of a glyph row is its leftmost pixel. The cell spans x 16-23 and y 2-9, so it reaches
  // the right edge of the screen but stays off row 10 and its runs.
  for (int r = 0; r < 8; r++)
    for (int c = 0; c < 8; c++)
      if ((pc::kFont8x8[static_cast<unsigned char>('A')][r] >> (7 - c)) & 1) set(16 + c, 2 + r, 15);
  s.palette[3][0] = 65;  // level 16
  return s;
}

// Two check lines for the same screen: the first must be accepted, the second refused. Many pairs
// differ in a single word, which pins the exact edge of a check.
struct PixelCase {
  const char* holds;
  const char* fails;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PixelCase.
void PrintTo(const PixelCase& c, std::ostream* os) {
  *os << '"' << c.holds << "\" / \"" << c.fails << '"';
}

class PixelChecks : public ::testing::TestWithParam<PixelCase> {};

TEST_P(PixelChecks, HoldOnlyWhereTheScreenAgrees) {
  const Snapshot s = screen();
  const std::vector<Snapshot> snaps{s};
  scenarios::PixelContext context;
  context.snaps = &snaps;
  // Whatever name a check asks for, it gets the screen itself, so a picture matches at offset 0 0
  // and differs once shifted by a column.
  context.picture = [&](const std::string&, std::string*) { return &snaps[0]; };
  EXPECT_EQ(scenarios::check_pixels(words_of(GetParam().holds), s, context), "");
  EXPECT_NE(scenarios::check_pixels(words_of(GetParam().fails), s, context), "");
}

// Rectangles include both corners: `rect 2 1 5 3 5` covers the 4 x 3 block, while a right edge of
// 6 takes in a column of colour 1. With `repeat 2 -16 0` the second glyph is tried at x 0, where
// the screen has just colours 1 and 5, so it holds with 15|5|1 and fails with 15 alone.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PixelChecks,
    ::testing::Values(
        PixelCase{"at 2 1 5", "at 2 1 1"}, PixelCase{"at 0 0 !5", "at 3 3 !5"},
        PixelCase{"rect 2 1 5 3 5", "rect 2 1 6 3 5"},
        PixelCase{"rect 0 0 23 11 1|5|7|15", "rect 0 0 23 11 1|5|7"},
        PixelCase{"count 0 0 23 4 5 = 12", "count 0 0 23 4 5 > 12"},
        PixelCase{"count 2 1 5 3 5 = all", "count 2 1 6 3 5 = all"},
        PixelCase{"text 16 2 1 15 1 A", "text 16 2 1 15 1 B"},
        PixelCase{"text 16 2 1 15 - A", "text 15 2 1 15 - A"},
        PixelCase{"pattern 2 1 5 3 5 0 0xFF 0xFF 0xFF 0xFF 0 0 0 0",
                  "pattern 2 1 5 3 5 1 0xFF 0xFF 0xFF 0 0 0 0 0"},
        PixelCase{"runs 10 7 2 2 0-2 5-7", "runs 10 7 2 2 0-2 4-7"},
        PixelCase{"runs 10 7 2 2", "runs 10 7 3 2"},
        PixelCase{"extent 0 0 23 11 5 2 1 5 3", "extent 0 0 23 11 5 2 1 5 4"},
        PixelCase{"palette 3 16 0 0", "palette 3 15 0 0"}, PixelCase{"same 0", "same 1"},
        PixelCase{"picture 0 0 23 11 p.png 0 0", "picture 0 0 23 11 p.png 1 0"},
        PixelCase{"not at 2 1 1", "not at 2 1 5"},
        PixelCase{"not picture 0 0 23 11 p.png 1 0", "not picture 0 0 23 11 p.png 0 0"},
        // Four points of the block a column apart; a fifth is out of it.
        PixelCase{"repeat 4 1 0 at 2 2 5", "repeat 5 1 0 at 2 2 5"},
        PixelCase{"repeat 2 0 1 rect 2 1 5 2 5", "repeat 2 1 1 rect 2 1 5 2 5"},
        // The rectangle moves, the picture's origin stays.
        PixelCase{"repeat 2 4 0 picture 2 1 3 3 p.png 0 0",
                  "repeat 2 2 0 picture 4 1 5 3 p.png 2 0"},
        PixelCase{"repeat 2 -16 0 text 16 2 1 15|5|1 - A", "repeat 2 -16 0 text 16 2 1 15 - A"},
        // A line the runner cannot read fails as well, with not before it too.
        PixelCase{"at 23 11 1", "at 24 11 1"}, PixelCase{"at 0 0 1", "not at 24 0 1"},
        PixelCase{"at 0 0 1", "repeat 2 1 0 runs 10 7 2 2"}));

TEST(PixelChecksWords, ColourSetsAndComparisons) {
  // A set is a mask with one bit per colour: bits 0 and 15 give 0x0001 + 0x8000 = 0x8001, and
  // `!15` leaves the other fifteen bits, 0x7FFF.
  EXPECT_EQ(scenarios::parse_colours("0|15")->mask, 0x8001);
  EXPECT_EQ(scenarios::parse_colours("!15")->mask, 0x7FFF);
  // A number above 15, an empty place in the list, a sign and a leading zero are refused rather
  // than read as some nearby colour.
  for (const char* bad : {"16", "!", "1|", "x", "-1", "05"}) {
    EXPECT_FALSE(scenarios::parse_colours(bad)) << bad;
  }
  EXPECT_TRUE(scenarios::parse_comparison("<=")->holds(3, 3));
  EXPECT_FALSE(scenarios::parse_comparison("<")->holds(3, 3));
  EXPECT_FALSE(scenarios::parse_comparison("=>"));
  std::string error;
  EXPECT_EQ(scenarios::split_words("text 1 2 \"two words\" x", &error),
            (std::vector<std::string>{"text", "1", "2", "two words", "x"}));
  scenarios::split_words("text \"open", &error);
  EXPECT_FALSE(error.empty());
}

struct TraceCase {
  std::vector<const char*> lines;  // run in order; only the last may fail
  bool holds;
};

void PrintTo(const TraceCase& c, std::ostream* os) {
  for (const char* line : c.lines) *os << '"' << line << "\" ";
}

class TraceChecksTest : public ::testing::TestWithParam<TraceCase> {};

// One TraceChecks object takes the case's lines in turn, so the position and the names set by a
// `find` are there for the lines after it.
TEST_P(TraceChecksTest, WalkTheTrace) {
  scenario::Run run;
  run.trace_lines = {"1.000 mode 0x12",   "2.000 read 0x1C0D", "2.000 dac 1 2 3 4",
                     "2.000 dac 5 6 7 8", "3.500 read 0x011B", "4.000 mode 0x03",
                     "4.000 exit 0"};
  run.snaps.resize(3);
  run.snaps[0].ms = 3;
  run.snaps[1].ms = 5;
  run.snaps[2].ms = 7;
  scenarios::TraceChecks trace(run);
  const auto& lines = GetParam().lines;
  for (size_t i = 0; i < lines.size(); i++) {
    std::vector<std::vector<std::string>> block;
    if (std::string(lines[i]).rfind("lines", 0) == 0) {
      block = {{"dac", "1", "2", "3", "4"}, {"dac", "5", "6", "7", "8"}};
    }
    const std::string result = trace.check(words_of(lines[i]), block);
    // Earlier lines have to hold in a failing case too, so a mistake in its preparation cannot
    // pass for the expected failure.
    if (i + 1 < lines.size() || GetParam().holds) {
      EXPECT_EQ(result, "") << lines[i];
    } else {
      EXPECT_NE(result, "") << lines[i];
    }
  }
}

// Mark a at 1.000 and b at 3.500 are 2.5 apart; a to snap0 is 3 - 1 = 2, which is not > 2; snap0-2
// has the steps 5 - 3 and 7 - 5, both 2. After `find 2 read` no dac is left until `rewind`. `find
// mode 0x1` fails although 0x12 begins with it, since words match whole.
INSTANTIATE_TEST_SUITE_P(
    Kinds, TraceChecksTest,
    ::testing::Values(
        TraceCase{{"count read = 2"}, true}, TraceCase{{"count read = 3"}, false},
        TraceCase{{"count read 0x011B = 1"}, true},
        TraceCase{{"find read", "count dac = 2 until read"}, true},
        TraceCase{{"find 2 read", "count dac > 0"}, false},
        TraceCase{{"find 2 read", "find dac"}, false},
        TraceCase{{"find 2 read", "rewind", "find dac"}, true},
        TraceCase{{"find read", "lines dac until read"}, true},
        TraceCase{{"lines dac until dac 5"}, false},
        TraceCase{{"find mode 0x12 as a", "find read 0x011B as b", "elapsed a b = 2.5"}, true},
        TraceCase{{"find mode 0x12 as a", "elapsed a snap0 > 2"}, false},
        TraceCase{{"find mode 0x1"}, false}, TraceCase{{"elapsed a b = 0"}, false},
        TraceCase{{"elapsed snap0-2 = 2"}, true}, TraceCase{{"elapsed snap0-2 < 2"}, false},
        TraceCase{{"elapsed snap0-3 = 2"}, false}, TraceCase{{"elapsed start snap0 = 3"}, true},
        TraceCase{{"elapsed start snap1 = 3"}, false}, TraceCase{{"frobnicate"}, false}));

}  // namespace
