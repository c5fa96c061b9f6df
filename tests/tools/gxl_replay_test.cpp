// The gxl fuzz target's seeds and every crash it kept, replayed through gxl's reading paths:
// each must end in a status, never a crash (the sanitizer build checks the memory).
#include <gtest/gtest.h>

#include "fuzz/gxl_exercise.h"
#include "tests/support/fuzz_replay.h"

namespace {

TEST(GxlFuzzCorpus, EveryKeptInputEndsInAStatus) {
  EXPECT_GT(fuzzreplay::replay("fuzz_gxl", gxlfuzz::exercise_gxl), 0)
      << "the seed corpus is missing";
}

}  // namespace
