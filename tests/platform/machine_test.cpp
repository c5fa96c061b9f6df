/*
 * Exercises the emulated PC's keyboard, timer, tick interrupt and speaker through the dos:: calls
 * a program makes and through the machine's own interface, checking both the results and what the
 * back end and the trace are told. The clock is set by hand, so a test assigns backend.cycles
 * first and then makes the call that reads the time or delivers due ticks. Time is in timer
 * cycles, 1193180 to a second and 65536 to a tick. Interrupt handlers report through file-level
 * counters, which each test zeroes before installing its handler.
 */
#include "machine/machine.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "dos/dos.h"
#include "tests/support/machine_fixture.h"

namespace pc {
namespace {

using testing::MachineTest;

// A key word holds the scan code in its high byte and the character in its low byte: Enter is scan
// code 0x1C with character 13. The right arrow has no character, so its low byte is 0.
constexpr uint16_t kEnter = 0x1C0D;
constexpr uint16_t kRight = 0x4D00;

using KeyboardTest = MachineTest;

TEST_F(KeyboardTest, ExtendedKeySatisfiesTwoGetchWaits) {
  machine().type_key(kRight);
  // A low byte of 0xE0 marks an extended key just as 0 does: getch() gives 0 for it and keeps 0x48
  // for the next call. The three keys here therefore take five calls to read.
  machine().type_key(0x48E0);  // an enhanced-keyboard arrow
  machine().type_key(kEnter);
  EXPECT_EQ(dos::getch(), 0);
  EXPECT_EQ(dos::kbhit(), 1) << "the scan code still waits";
  EXPECT_EQ(dos::getch(), 0x4D);
  EXPECT_EQ(dos::getch(), 0);
  EXPECT_EQ(dos::getch(), 0x48);
  EXPECT_EQ(dos::getch(), 13);
  EXPECT_EQ(backend.key_waits, 0);
}

TEST_F(KeyboardTest, FullBufferDropsTheSixteenthKey) {
  for (int i = 0; i < 15; ++i) EXPECT_TRUE(machine().type_key(static_cast<uint16_t>(0x1E61 + i)));
  // The ring holds 15 keys, so this one is refused with false and the keys already waiting stay as
  // they were.
  EXPECT_FALSE(machine().type_key(kEnter));
  for (int i = 0; i < 15; ++i) EXPECT_EQ(dos::bioskey(0), 0x1E61 + i);
  EXPECT_EQ(dos::bioskey(1), 0) << "the dropped key never arrives";
  // Keys after the buffer drained go in again, past the ring's end.
  for (int i = 0; i < 20; ++i) {
    // One key goes in and comes out on each pass, so the ring never fills while its positions
    // wrap. The first pass also shows that a key word of 0 is stored like any other, since
    // otherwise the read would have to wait.
    machine().type_key(static_cast<uint16_t>(i));
    ASSERT_EQ(dos::bioskey(0), i);
  }
}

TEST_F(KeyboardTest, PeeksLeaveTheKeyAndReportEmptyPolls) {
  EXPECT_EQ(dos::bioskey(1), 0);
  EXPECT_EQ(dos::kbhit(), 0);
  EXPECT_EQ(backend.keyboard_polls, 2);
  machine().type_key(kEnter);
  EXPECT_EQ(dos::bioskey(1), kEnter);
  EXPECT_EQ(dos::kbhit(), 1);
  EXPECT_EQ(dos::bioskey(2), 0);
  EXPECT_EQ(dos::bioskey(0), kEnter);
  // Still the two polls from the empty buffer: a peek that finds a key, the shift-state query and
  // a read that need not wait add none.
  EXPECT_EQ(backend.keyboard_polls, 2);
}

TEST_F(KeyboardTest, BlockingReadWaitsOnTheBackEndAndTracesKeys) {
  backend.keys_on_wait = {0x011B};
  backend.cycles = 1193180;  // one second in
  EXPECT_EQ(dos::bioskey(0), 0x011B);
  EXPECT_EQ(backend.key_waits, 1);
  // The key is typed inside the blocked read, so its line comes before the read's, and both carry
  // the same time because waiting did not move the clock.
  EXPECT_EQ(trace_text(), "1000.000 typed 0x011B\n1000.000 read 0x011B\n");
  EXPECT_THROW(dos::getch(), ProgramExit) << "the back end ends a run whose keys ran out";
}

TEST_F(KeyboardTest, PostedKeysWaitForTheBackEndAndQuitEndsTheProgram) {
  machine().post_key(kEnter);
  machine().service();
  EXPECT_TRUE(machine().keyboard.empty()) << "only the back end types a posted key";
  EXPECT_TRUE(machine().keys_posted());
  std::vector<uint16_t> taken;
  machine().take_posted_keys(&taken);
  EXPECT_EQ(taken, std::vector<uint16_t>{kEnter});
  EXPECT_FALSE(machine().keys_posted());
  machine().post_quit();
  EXPECT_TRUE(machine().quit_posted());
  // The status has to be looked at, which EXPECT_THROW cannot do: 0 is the quit, while the fake
  // back end throws 3 when its keys run out.
  try {
    dos::bioskey(0);
    FAIL() << "no exit";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 0);
  }
  EXPECT_THROW(machine().service(), ProgramExit) << "every later call ends it too";
}

TEST_F(KeyboardTest, KeysPostedFromAnotherThreadArriveInOrder) {
  std::thread typist([] {
    for (uint16_t i = 1; i <= 15; ++i) machine().post_key(i);
  });
  // Keys may arrive in several batches, so the loop relies on take_posted_keys() appending to the
  // vector instead of replacing what it holds.
  std::vector<uint16_t> got;
  while (got.size() < 15) machine().take_posted_keys(&got);
  typist.join();
  for (uint16_t i = 0; i < 15; ++i) ASSERT_EQ(got[i], i + 1);
}

using ClockTest = MachineTest;

TEST_F(ClockTest, TicksOfDayStartAtNoonAndFollowTheClock) {
  const int32_t noon = static_cast<int32_t>(12ull * 3600 * kTimerHz / kCyclesPerTick);
  EXPECT_EQ(noon, 786520);
  EXPECT_EQ(dos::biostime(0, 0), noon);
  backend.cycles = kCyclesPerTick - 1;
  // Noon lies 1280 cycles past a whole tick, yet 65535 more cycles do not advance the count: the
  // start of day is cut to whole ticks before the elapsed ticks are added.
  EXPECT_EQ(dos::biostime(0, 0), noon);
  backend.cycles = 3 * kCyclesPerTick;
  EXPECT_EQ(dos::biostime(0, 0), noon + 3);
  EXPECT_EQ(backend.clock_polls, 3);

  machine().set_start_of_day(23 * 3600 + 59 * 60 + 59);  // one second before midnight
  backend.cycles = 0;
  EXPECT_EQ(machine().ticks_of_day(), 1573021);
  backend.cycles = 2 * kTimerHz;
  // Two seconds are 36 whole ticks, and 1573021 + 36 = 1573057, less the 1573040 ticks of a day,
  // leaves 17.
  EXPECT_EQ(machine().ticks_of_day(), 17) << "wrapped at midnight";
}

TEST_F(ClockTest, SetCountRunsOnAcrossMidnight) {
  backend.cycles = 5 * kCyclesPerTick + 100;
  // Setting the count 100 cycles into a tick does not shift the tick boundaries. The value is five
  // ticks short of the day's end, so four more give 1573039, the last count before 0.
  EXPECT_EQ(dos::biostime(1, 1573035), 1573035);
  EXPECT_EQ(dos::biostime(0, 0), 1573035);
  backend.cycles += 4 * kCyclesPerTick;
  EXPECT_EQ(dos::biostime(0, 0), 1573039);
  backend.cycles += kCyclesPerTick;
  EXPECT_EQ(dos::biostime(0, 0), 0);
  backend.cycles += 5 * kCyclesPerTick;
  EXPECT_EQ(dos::biostime(0, 0), 5);
}

TEST_F(ClockTest, CalendarTimeIsAFixedDateAtTheTimeOfDay) {
  // 1993-03-01 12:00:00 UTC.
  EXPECT_EQ(dos::time(nullptr), 730987200);
  backend.cycles = 90 * kTimerHz + 5;
  dos::time_t stored = 0;
  // The five odd cycles are dropped, as only whole seconds count: 730987200 + 90.
  EXPECT_EQ(dos::time(&stored), 730987290);
  EXPECT_EQ(stored, 730987290);
  EXPECT_GE(backend.clock_polls, 2);
}

// Each case runs with the clock read through the back end and with it handed to the machine
// as a counter (the headless back end's way), which service() reads without a call.
class InterruptTest : public MachineTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    // Chosen before the base set-up runs, so that whatever it does with the back end already sees
    // this kind of clock.
    backend.counter_clock = GetParam();
    MachineTest::SetUp();
  }
};
INSTANTIATE_TEST_SUITE_P(Clocks, InterruptTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Counter" : "Call"; });

int ticks_seen = 0;
int chained_seen = 0;
Machine::Handler previous = nullptr;
void count_tick() {
  ++ticks_seen;
}
void chained_tick() {
  ++chained_seen;
  if (previous) previous();
}

TEST_P(InterruptTest, HandlerChainRunsOncePerTickBoundary) {
  ticks_seen = chained_seen = 0;
  dos::setvect(0x1C, count_tick);
  // Must be read before the next setvect() replaces it, or chained_tick would get itself as the
  // previous handler and call itself without end.
  previous = dos::getvect(0x1C);
  dos::setvect(0x1C, chained_tick);
  backend.cycles = kCyclesPerTick - 1;
  machine().service();
  EXPECT_EQ(ticks_seen, 0);
  backend.cycles = 3 * kCyclesPerTick + 7;  // three boundaries at once
  machine().service();
  EXPECT_EQ(chained_seen, 3);
  EXPECT_EQ(ticks_seen, 3) << "the new handler calls the previous one";
  machine().service();
  EXPECT_EQ(chained_seen, 3) << "no tick twice";

  dos::disable();
  backend.cycles = 5 * kCyclesPerTick;
  machine().service();
  EXPECT_EQ(chained_seen, 3) << "held while interrupts are off";
  dos::enable();
  // enable() itself delivers the two held ticks, those of boundaries 4 and 5, with no service()
  // call in between.
  EXPECT_EQ(chained_seen, 5);
  dos::setvect(0x1C, nullptr);
}

TEST_P(InterruptTest, APostedKeyWaitsWhileTicksComeOnTime) {
  ticks_seen = 0;
  dos::setvect(0x1C, count_tick);
  backend.cycles = kCyclesPerTick / 2;
  machine().post_key(kEnter);
  machine().service();
  EXPECT_TRUE(machine().keyboard.empty()) << "the back end types it, at a moment it can name";
  EXPECT_EQ(ticks_seen, 0);
  // A boundary counts as reached when the clock equals it, not only once it has passed.
  backend.cycles = kCyclesPerTick;  // exactly on the boundary
  machine().service();
  EXPECT_EQ(ticks_seen, 1);
  std::vector<uint16_t> taken;
  machine().take_posted_keys(&taken);
  EXPECT_EQ(taken, std::vector<uint16_t>{kEnter});
  dos::setvect(0x1C, nullptr);
}

uint64_t stamps_in_handler[8] = {};
int nested_runs = 0;
void speaker_tick() {
  // The handler calls platform services itself, which must not deliver it again.
  stamps_in_handler[nested_runs++ & 7] = machine().event_cycles();
  // Each run uses another divisor, 1001 and then 1002, because repeating a tone would report no
  // change.
  const uint16_t divisor = static_cast<uint16_t>(1000 + nested_runs);
  dos::outportb(0x43, 0xB6);
  // The low byte goes first, and the new divisor takes effect only with the high byte.
  dos::outportb(0x42, divisor & 0xFF);
  dos::outportb(0x42, divisor >> 8);
  dos::outportb(0x61, dos::inportb(0x61) | 3);
}

TEST_P(InterruptTest, SpeakerChangesInAHandlerCarryTheTicksOwnTime) {
  nested_runs = 0;
  dos::setvect(0x1C, speaker_tick);
  backend.cycles = 2 * kCyclesPerTick + 500;  // delivered late, both at once
  machine().service();
  ASSERT_EQ(nested_runs, 2);
  EXPECT_EQ(stamps_in_handler[0], kCyclesPerTick);
  EXPECT_EQ(stamps_in_handler[1], 2 * kCyclesPerTick);
  // The first run is heard when port 0x61 opens the speaker. In the second it is already open, so
  // the high byte of the divisor makes the change and the write to 0x61 adds nothing.
  ASSERT_EQ(backend.changes.size(), 2u);
  EXPECT_EQ(backend.changes[0].cycles, kCyclesPerTick);
  EXPECT_DOUBLE_EQ(backend.changes[0].freq_hz, 1193180.0 / 1001);
  EXPECT_EQ(backend.changes[1].cycles, 2 * kCyclesPerTick);
  EXPECT_EQ(trace_text(), "54.925 speaker 1192\n109.851 speaker 1191\n");
  dos::setvect(0x1C, nullptr);
}

TEST_P(InterruptTest, ATickHeldBackNeverStampsEarlierThanWhatWasHeard) {
  nested_runs = 0;
  dos::disable();
  backend.cycles = kCyclesPerTick + 300;
  dos::outportb(0x43, 0xB6);
  dos::outportb(0x42, 0x00);
  dos::outportb(0x42, 0x10);
  dos::outportb(0x61, 3);  // heard at kCyclesPerTick + 300
  dos::setvect(0x1C, speaker_tick);
  dos::enable();  // the tick of kCyclesPerTick runs only now
  ASSERT_EQ(nested_runs, 1);
  ASSERT_EQ(backend.changes.size(), 2u);
  EXPECT_EQ(backend.changes[0].cycles, kCyclesPerTick + 300);
  // The tick's own time is 300 cycles earlier, but a change has already been reported at the later
  // time, so the stamp is raised to match and the reported times never run backwards.
  EXPECT_EQ(backend.changes[1].cycles, kCyclesPerTick + 300);
  dos::setvect(0x1C, nullptr);
}

using SpeakerTest = MachineTest;

TEST_F(SpeakerTest, OnlyAudibleChangesAreReportedAndTraced) {
  backend.cycles = 1193;                           // 1 ms
  dos::outportb(0x61, dos::inportb(0x61) & 0xFC);  // off while off: nothing heard
  dos::outportb(0x43, 0xB6);
  dos::outportb(0x42, 0x98);  // 1193180 / 0x0A98 = 439.96 Hz
  dos::outportb(0x42, 0x0A);
  EXPECT_TRUE(backend.changes.empty()) << "a divisor alone makes no sound";
  dos::outportb(0x61, 0x01);
  EXPECT_TRUE(backend.changes.empty()) << "the gate without the data bit is silent";
  dos::outportb(0x61, 0x03);
  EXPECT_EQ(dos::inportb(0x61) & 3, 3);
  backend.cycles = 2386;
  // From here the speaker is on, so the tone changes as soon as a full divisor is loaded, without
  // another write to port 0x61.
  dos::outportb(0x42, 0x00);
  EXPECT_EQ(backend.changes.size(), 1u) << "the low byte alone does not load the counter";
  dos::outportb(0x42, 0x00);  // divisor 0 counts as 65536
  dos::outportb(0x61, 0x03);  // the same tone again: no change
  backend.cycles = 3579;
  dos::outportb(0x61, 0x00);
  ASSERT_EQ(backend.changes.size(), 3u);
  EXPECT_EQ(backend.changes[0].cycles, 1193u);
  EXPECT_NEAR(backend.changes[0].freq_hz, 439.96, 0.01);
  EXPECT_EQ(backend.changes[1].cycles, 2386u);
  EXPECT_NEAR(backend.changes[1].freq_hz, 18.2, 0.01);
  EXPECT_EQ(backend.changes[2].freq_hz, 0);
  EXPECT_EQ(trace_text(), "1.000 speaker 440\n2.000 speaker 18\n3.000 speaker off\n");
}

TEST_F(SpeakerTest, TracedCardChangesNameModePagePaletteAndDac) {
  machine().set_mode(0x10);
  machine().set_display_start(32768);
  // Only six bits of a palette value and of a DAC level are kept, so the trace shows 0x41 as 1 and
  // 0x7F as 63.
  machine().set_palette(0, 0x41);
  machine().set_dac(3, 63, 0x7F, 1);
  // A refused mode leaves the display start alone and adds no trace line. The start of 32768 is
  // traced as page 1 because a page of mode 0x10 takes 32768 bytes.
  EXPECT_FALSE(machine().set_mode(0x13));
  EXPECT_EQ(machine().video.start(), 32768u);
  EXPECT_EQ(trace_text(),
            "0.000 mode 0x10\n0.000 page 1\n0.000 palette 0 1\n0.000 dac 3 63 63 1\n");
}

}  // namespace
}  // namespace pc
