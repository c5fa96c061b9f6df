// The option and key-script fuzz targets' seeds and every input they kept, replayed through
// the same checks. The option target's command lines (outputs through links, /proc, standard
// input and output, FIFOs, the snapshot folder, the library's folder) are refused in one line
// or run with every input kept and nothing written but their outputs; a key script parses
// into keys that write back to the same keys, or is refused in one line.
#include <gtest/gtest.h>

#include "fuzz/keyscript_exercise.h"
#include "fuzz/options_exercise.h"
#include "tests/support/fuzz_replay.h"

namespace {

std::string options_rules(const uint8_t* data, size_t size) {
  std::string shown;
  const std::string broken = optionsfuzz::exercise(data, size, &shown);
  return broken.empty() ? "" : broken + "\n  for:" + shown;
}

TEST(OptionsFuzzCorpus, EveryKeptCommandLineKeepsTheRules) {
  EXPECT_GT(fuzzreplay::replay_checked("fuzz_options", options_rules), 0)
      << "the seed corpus is missing";
}

TEST(KeyScriptFuzzCorpus, EveryKeptScriptParsesBackOrIsRefusedInOneLine) {
  EXPECT_GT(fuzzreplay::replay_checked("fuzz_keyscript", keyscriptfuzz::check), 0)
      << "the seed corpus is missing";
}

}  // namespace
