// The headless fuzz target's seeds and every input it kept, replayed as runs of the whole
// program with the key script the target makes of them: each ends in a status of its own,
// never a crash or a signal.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fuzz/headless_script.h"
#include "tests/support/scenario.h"

namespace {
namespace fs = std::filesystem;

TEST(HeadlessFuzzCorpus, EveryKeptScriptEndsInAStatus) {
  int replayed = 0;
  for (const char* kind : {"fuzz/regressions/fuzz_headless", "fuzz/corpus/fuzz_headless"}) {
    const fs::path root = fs::path(TESS_SOURCE_DIR) / kind;
    if (!fs::exists(root)) continue;
    for (const auto& f : fs::directory_iterator(root)) {
      const std::string bytes = scenario::read_file(f.path());
      const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
      const std::string keys = headlessfuzz::script_of(data, bytes.size());
      scenario::RunOptions options;
      options.wav = !headlessfuzz::has_long_delay(data, bytes.size());
      const scenario::Run run = scenario::run_tessellon({}, keys, options);
      EXPECT_TRUE(run.status == 0 || run.status == 3) << f.path() << ": " << run.err;
      ++replayed;
    }
  }
  EXPECT_GT(replayed, 0) << "the seed corpus is missing";
}

}  // namespace
