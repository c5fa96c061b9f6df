// --calm: nothing blinks and the reveal effects show their picture at once, while every key
// wait shows the very screen, at the very moment, that it shows without it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>

#include "tests/support/scenario.h"

namespace {

// The whole book as tools/videos/book.keys walks it: the opening, every demonstration with
// its effects, the title's blinking and the farewell's.
std::string whole_book() {
  std::istringstream lines(
      scenario::read_file(std::string(TESS_SOURCE_DIR) + "/tools/videos/book.keys"));
  std::string keys, line;
  while (std::getline(lines, line)) {
    if (line.rfind('#', 0) != 0) keys += line + " ";
  }
  return keys;
}

// The most times one palette register was set on one screen (between mode sets).
int most_palette_writes(const scenario::Run& run) {
  std::map<std::string, int> writes;
  int most = 0;
  for (const scenario::TraceEvent& e : run.events()) {
    if (e.event == "mode") writes.clear();
    if (e.event != "palette") continue;
    most = std::max(most, ++writes[e.args.substr(0, e.args.find(' '))]);
  }
  return most;
}

TEST(Calm, EveryKeyWaitShowsTheSameScreenWhileNothingBlinks) {
  const std::string keys = whole_book();
  scenario::RunOptions calm_options;
  calm_options.extra = {"--calm"};
  const scenario::Run plain = scenario::run_tessellon({}, keys);
  const scenario::Run calm = scenario::run_tessellon({}, keys, calm_options);
  ASSERT_EQ(plain.status, 0) << plain.err;
  ASSERT_EQ(calm.status, 0) << calm.err;
  ASSERT_GT(plain.snaps.size(), 50u);
  ASSERT_EQ(calm.snaps.size(), plain.snaps.size());
  EXPECT_EQ(scenario::read_file(calm.dir / "snap/index.tsv"),
            scenario::read_file(plain.dir / "snap/index.tsv"));
  for (size_t i = 0; i < plain.snaps.size(); ++i) {
    EXPECT_EQ(scenario::read_file(calm.snaps[i].path), scenario::read_file(plain.snaps[i].path))
        << plain.snaps[i].file;
  }
  // The title blinks entry 1 and the farewell entry 9; calm, no register changes twice on
  // one screen.
  EXPECT_GT(most_palette_writes(plain), 5);
  EXPECT_EQ(most_palette_writes(calm), 1);
}

TEST(Calm, TheOpeningPictureIsWholeFromTheStartOfItsEffect) {
  // A screen a second into the opening's Weave, and the one its key wait shows.
  const std::string keys = "+8000 space";
  scenario::RunOptions options;
  options.extra = {"--snap-on", "key,every=1000"};
  for (const bool calm : {false, true}) {
    if (calm) options.extra.push_back("--calm");
    const scenario::Run run = scenario::run_tessellon({}, keys, options);
    ASSERT_GE(run.snaps.size(), 2u) << run.err;
    const scenario::Snapshot* waited = nullptr;
    for (const scenario::Snapshot& s : run.snaps) {
      if (s.why == "key" && waited == nullptr) waited = &s;
    }
    ASSERT_NE(waited, nullptr);
    ASSERT_EQ(run.snaps[0].why, "every");
    EXPECT_EQ(run.snaps[0].px == waited->px, calm) << (calm ? "calm" : "plain");
  }
}

}  // namespace
