// The whole book headless: the same command twice gives the same files, byte for byte, with
// the opening tune, the menu and a few demonstrations on the way.
#include <gtest/gtest.h>

#include "tests/support/scenario.h"

namespace {

TEST(Book, SameScriptGivesByteIdenticalFiles) {
  scenario::RunOptions options;
  options.wav = true;
  // Timed keys land during the opening and the title; the rest walks through the menu into
  // the Cantor set and the superellipses and out again.
  const std::string keys =
      "+1500 space +2500 a enter space space space space space space esc right right enter "
      "space space esc esc";
  const scenario::Run a = scenario::run_tessellon({}, keys, options);
  const scenario::Run b = scenario::run_tessellon({}, keys, options);
  EXPECT_EQ(a.status, b.status);
  EXPECT_EQ(a.out, b.out);
  EXPECT_EQ(a.err, b.err);
  ASSERT_GE(a.snaps.size(), 3u) << a.err;
  ASSERT_EQ(a.snaps.size(), b.snaps.size());
  for (size_t i = 0; i < a.snaps.size(); ++i) {
    EXPECT_EQ(scenario::read_file(a.snaps[i].path), scenario::read_file(b.snaps[i].path))
        << a.snaps[i].file;
  }
  for (const char* file : {"snap/index.tsv", "trace.txt", "out.wav"}) {
    const std::string bytes = scenario::read_file(a.dir / file);
    EXPECT_GT(bytes.size(), 44u) << file;
    EXPECT_EQ(bytes, scenario::read_file(b.dir / file)) << file;
  }
}

}  // namespace
