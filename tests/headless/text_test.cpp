// --text: the words of the screen at every key wait, against a transcript read off the
// screens themselves.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/scenario.h"

namespace {

// The opening, the menu with its highlight moved right and back, the Cantor set's board and
// its first two steps; the script then runs out at the third step.
constexpr char kKeys[] = "space right left enter enter enter";

constexpr char kTranscript[] =
    "0000\n"
    "picture: The opening picture: the book's name, Tessellon, over a field of coloured beads "
    "laid on a triangular lattice in rings of colour.\n"
    "\n"
    "0001\n"
    "tile: Cantor set\n"
    "picture: The picture menu: nine tiles in three rows, each a small drawing of a "
    "demonstration over its name, the last one Quit.\n"
    "at 75,340: Use Right and Left Arrows followed by Enter or Esc\n"
    "\n"
    "0002\n"
    "tile: Zeno's race\n"
    "picture: The picture menu: nine tiles in three rows, each a small drawing of a "
    "demonstration over its name, the last one Quit.\n"
    "at 75,340: Use Right and Left Arrows followed by Enter or Esc\n"
    "\n"
    "0003\n"
    "tile: Cantor set\n"
    "picture: The picture menu: nine tiles in three rows, each a small drawing of a "
    "demonstration over its name, the last one Quit.\n"
    "at 75,340: Use Right and Left Arrows followed by Enter or Esc\n"
    "\n"
    "0004\n"
    "picture: The Cantor Set: a page on removing the middle third of a line again and again, "
    "with the first rows of the set and their lengths.\n"
    "at 100,460: Press Enter to Continue\n"
    "\n"
    "0005\n"
    "at 10,10: Begin with a line and remove the middle third\n"
    "at 10,300: Press Enter\n"
    "\n"
    "0006\n"
    "at 10,10: Remove the middle third of the remaining segments\n"
    "at 10,300: Press Enter\n"
    "\n";

TEST(Text, EachKeyWaitGivesTheWordsOfItsScreen) {
  const scenario::Run scratch = scenario::empty_run();
  const std::filesystem::path words = scratch.dir / "words.txt";
  scenario::RunOptions options;
  options.extra = {"--text", words.string()};
  const scenario::Run run = scenario::run_tessellon({}, kKeys, options);
  EXPECT_EQ(run.status, 3) << run.err;  // the script runs out at a key wait
  const std::string text = scenario::read_file(words);
  EXPECT_EQ(text, kTranscript);
  // Block NNNN is the screen of snapshot NNNN.png, each taken at a key wait.
  ASSERT_EQ(run.snaps.size(), 7u);
  for (const scenario::Snapshot& snap : run.snaps) {
    EXPECT_NE(text.find(snap.file.substr(0, 4) + "\n"), std::string::npos) << snap.file;
  }
}

}  // namespace
