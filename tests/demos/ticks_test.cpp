// The tick pauses and random draws of the shell and their twins in the blocks module.
#include <gtest/gtest.h>

#include <cstdint>

#include "blocks.h"
#include "dos/program_data.h"
#include "machine/machine.h"
#include "program.h"
#include "tests/support/fake_backend.h"

namespace {

class Ticks : public ::testing::Test {
 protected:
  // The clock stands still unless a test moves it, so a test sets the count of the day
  // itself.
  pc::testing::FakeBackend clock;
  void SetUp() override { pc::machine().attach(&clock); }
  void TearDown() override { pc::machine().attach(nullptr); }
};

using DelayFn = int16_t (*)(int32_t, int32_t);
using WaitFn = int16_t (*)(int32_t, int32_t);
struct Pair {
  const char* name;
  DelayFn check;
  WaitFn wait;
  int32_t (*ticks)();
};
const Pair kPairs[] = {{"shell", tess::check_delay, tess::busy_wait, tess::get_ticks},
                       {"blocks", tess::chek_delay, tess::bus_wait, tess::get_tics}};

TEST_F(Ticks, DelayCountsAcrossMidnight) {
  struct Case {
    int32_t now, start, interval, passed;
  } cases[] = {
      {1005, 1000, 5, 1},  {1005, 1000, 6, 0}, {1005, 1005, 0, 1},       {5, 1573035, 10, 1},
      {5, 1573035, 11, 0}, {0, 1573039, 1, 1}, {1573039, 0, 1573039, 1}, {1573039, 1573030, 10, 0},
  };
  for (const Pair& p : kPairs) {
    for (const Case& c : cases) {
      dos::biostime(1, c.now);
      EXPECT_EQ(p.ticks(), c.now) << p.name;
      EXPECT_EQ(p.check(c.start, c.interval), c.passed)
          << p.name << ": now " << c.now << ", start " << c.start << ", interval " << c.interval;
    }
  }
}

TEST_F(Ticks, BusyWaitSpinsUntilTheIntervalHasPassed) {
  clock.cycles_per_poll = pc::kCyclesPerTick;  // a pause moves one tick a read
  for (const Pair& p : kPairs) {
    dos::biostime(1, 1573035);
    int32_t start = p.ticks();
    EXPECT_EQ(p.wait(start, 12), 1);
    // The pause ends on the first read that sees 12 ticks past the start, across midnight.
    EXPECT_EQ(pc::machine().ticks_of_day(), (start + 12) % pc::kTicksPerDay) << p.name;
    EXPECT_GT(start + 12, pc::kTicksPerDay) << "the pause should cross midnight";
    int polls = clock.clock_polls;
    EXPECT_EQ(p.wait(p.ticks(), 0), 1);
    EXPECT_EQ(clock.clock_polls - polls, 2) << p.name << ": interval 0 returns on the first read";
  }
}

// Moves the runtime's generator to just before the first occurrence of `value` after
// srand(seed); false when it does not come up within the search.
bool seek(unsigned seed, int value) {
  dos::srand(seed);
  long n = 0;
  while (dos::rand() != value)
    if (++n > 20000000) return false;
  dos::srand(seed);
  for (long i = 0; i < n; i++) dos::rand();
  return true;
}

TEST_F(Ticks, MixMapsTheGeneratorOntoOneToEnterPlusOne) {
  struct Case {
    int16_t enter;
    int value;
    int16_t want;
  } cases[] = {
      {10, 0, 1},      {10, 3276, 1}, {10, 3277, 2}, {10, 16383, 5}, {10, 32766, 10},
      {10, 32767, 11}, {0, 32767, 1}, {0, 0, 1},     {1, 32766, 1},  {1, 32767, 2},
  };
  for (const Case& c : cases) {
    // Seeded already, so the draw takes the generator's next value.
    tess::iglob_time = 1;
    ASSERT_TRUE(seek(1, c.value));
    EXPECT_EQ(tess::mix(c.enter), c.want) << "mix(" << c.enter << ") for " << c.value;
    tess::iglob_tim = 1;
    ASSERT_TRUE(seek(1, c.value));
    EXPECT_EQ(tess::mixx(c.enter), c.want) << "mixx(" << c.enter << ") for " << c.value;
  }
}

TEST_F(Ticks, FirstDrawSeedsFromTheCalendarSecondOnly) {
  struct Draw {
    const char* name;
    int16_t* flag;
    int16_t (*draw)(int16_t);
  } draws[] = {{"mix", &tess::iglob_time, tess::mix}, {"mixx", &tess::iglob_tim, tess::mixx}};
  for (const Draw& d : draws) {
    SCOPED_TRACE(d.name);
    dos::srand(12345);  // some other state, which the first draw must replace
    dos::load_program_data();
    ASSERT_EQ(*d.flag, 0) << "unseeded as loaded";
    d.draw(10);
    EXPECT_EQ(*d.flag, 1);
    int after_first = dos::rand();
    d.draw(10);  // seeded already: takes the next value, no new seed
    int after_second = dos::rand();
    dos::srand(static_cast<uint16_t>(dos::time(nullptr)));
    int seq[4];
    for (int& v : seq) v = dos::rand();
    EXPECT_EQ(after_first, seq[1]);
    EXPECT_EQ(after_second, seq[3]);
  }
}

}  // namespace
