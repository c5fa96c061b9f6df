// The PC-speaker player on a machine whose clock the test moves tick by tick: event lengths
// in whole ticks, the divisor on timer channel 2, repeats, the hook chain, foreground play
// with the keyboard watch, and the codes of every refusal.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "dos/dos.h"
#include "gxkit/sound.h"
#include "tests/support/machine_fixture.h"

namespace {

using pc::kCyclesPerTick;

// Kept at namespace scope because an interrupt handler is a plain function with no argument to
// carry a counter; SetUp zeroes it for each test.
int g_ticks_seen = 0;
void count_tick() {
  ++g_ticks_seen;
}

// What the speaker changed to, in whole ticks of emulated time and rounded hertz.
struct Heard {
  uint64_t tick;
  long hz;
  bool operator==(const Heard&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Heard& h) {
  return out << "{tick " << h.tick << ", " << h.hz << " Hz}";
}

class Player : public pc::testing::MachineTest {
 protected:
  gx::FXSOUND sound{};
  std::vector<uint16_t> data;

  void SetUp() override {
    MachineTest::SetUp();
    gx::GXKEYCHECK(0);
    g_ticks_seen = 0;
  }
  void TearDown() override {
    // The code is ignored on purpose: after a test that removed its sound or let it end, this call
    // reports an error instead of 0.
    gx::FXREMOVESOUND(0);
    gx::GXKEYCHECK(0);
    MachineTest::TearDown();
  }

  // Installs the speaker and sets the header over `events` (frequency, ms pairs).
  void song(std::vector<uint16_t> events) {
    // Held in the fixture, so the storage whose address goes into the header lasts for the whole
    // test.
    data = std::move(events);
    ASSERT_EQ(gx::FXINSTALLSOUND(0), 0);
    // The length is in bytes, four to an event: three events make 12. ASSERT_ macros return from
    // the function they stand in, so this helper has to be void.
    ASSERT_EQ(gx::FXSETSOUNDHEADER(&sound, 1, data.data(), static_cast<int32_t>(data.size() * 2)),
              0);
  }
  // Sets the clock to an absolute tick rather than adding to it. One call may span several ticks:
  // going from 6 to 8 still runs the handler twice.
  void run_to_tick(uint64_t tick) {
    backend.cycles = tick * kCyclesPerTick;
    pc::machine().service();
  }
  std::vector<Heard> heard() const {
    std::vector<Heard> out;
    for (const auto& c : backend.changes) {
      EXPECT_EQ(c.cycles % kCyclesPerTick, 0u) << "changes fall on ticks";
      // Rounding absorbs the whole-number divisor: 784 Hz is played with 1522, which sounds at
      // 783.96 Hz.
      out.push_back({c.cycles / kCyclesPerTick, std::lround(c.freq_hz)});
    }
    return out;
  }
};

TEST_F(Player, EventsLastWholeTicksOfFiftyFiveMilliseconds) {
  // 55 ms is one tick, 56 two; a tone of 1 ms still gets its tick; a silence of 0 ms takes
  // none; the end switches the speaker off.
  song({784, 55, 0, 56, 880, 1, 0, 0, 659, 110});
  // Hooked before play starts, so that the player finds it as the previous handler and has
  // something to chain to and put back.
  dos::setvect(0x1C, count_tick);
  ASSERT_EQ(gx::FXPLAYSOUND(&sound, 0, 1, 1), 0);
  EXPECT_NE(pc::machine().vector(0x1C), count_tick);
  for (uint64_t t = 1; t <= 5; t++) run_to_tick(t);
  // A byte offset: five events take 20 bytes, and the last begins at 16.
  EXPECT_EQ(sound.count, 16) << "the last event sounds";
  run_to_tick(6);
  // 784 fills tick 0, the silence ticks 1 and 2, and 880 tick 3. The empty silence is passed over
  // within tick 4, where 659 starts and lasts two ticks.
  EXPECT_EQ(heard(), (std::vector<Heard>{{0, 784}, {1, 0}, {3, 880}, {4, 659}, {6, 0}}));
  EXPECT_EQ(g_ticks_seen, 6) << "the previous handler runs at every tick";
  EXPECT_EQ(pc::machine().vector(0x1C), count_tick) << "put back at the end";
  EXPECT_EQ(sound.loopnum, 0);
  run_to_tick(8);
  EXPECT_EQ(heard().size(), 5u);
  EXPECT_EQ(g_ticks_seen, 8);
}

TEST_F(Player, TheDivisorIs1193280OverTheFrequency) {
  // Below 32 Hz the divisor stays as it was and the speaker still sounds.
  const uint16_t tones[] = {33, 440, 587, 659, 740, 784, 880, 31608, 20};
  // Quotients are cut, not rounded: 1193280 / 659 is 1810.7 and gives 1810. The 20 Hz tone must
  // directly follow 31608, whose 37 it inherits.
  const uint16_t divisors[] = {36160, 2712, 2032, 1810, 1612, 1522, 1356, 37, 37};
  std::vector<uint16_t> events;
  for (uint16_t hz : tones) events.insert(events.end(), {hz, 55});
  song(events);
  ASSERT_EQ(gx::FXPLAYSOUND(&sound, 0, 1, 1), 0);
  for (size_t i = 0; i < std::size(tones); i++) {
    // The pitch comes from the timer's own 1193180 Hz, not the player's constant. The two differ
    // in effect: for 440 Hz, 1193180 would give 2711 where 2712 is expected.
    EXPECT_DOUBLE_EQ(pc::machine().speaker.sounding_hz(), 1193180.0 / divisors[i])
        << tones[i] << " Hz";
    run_to_tick(i + 1);
  }
  EXPECT_EQ(pc::machine().speaker.sounding_hz(), 0);
  // Bit 0 of port 61h gates timer channel 2 and bit 1 lets its output through to the speaker.
  EXPECT_EQ(dos::inportb(0x61) & 3, 0) << "the gate is off at the end";
}

TEST_F(Player, RepeatsFromTheStartPositionAndWithoutEnd) {
  song({440, 55, 660, 55, 880, 55});
  // The start is a byte offset, so 4 is the second event. Both passes begin there and 440 is never
  // heard; between them the speaker goes off and on within tick 2.
  ASSERT_EQ(gx::FXPLAYSOUND(&sound, 4, 2, 1), 0);
  for (uint64_t t = 1; t <= 5; t++) run_to_tick(t);
  EXPECT_EQ(heard(), (std::vector<Heard>{{0, 660}, {1, 880}, {2, 0}, {2, 660}, {3, 880}, {4, 0}}));
  EXPECT_EQ(pc::machine().vector(0x1C), nullptr) << "ended after two passes";
  EXPECT_EQ(gx::FXREMOVESOUND(0), gx::fxERR_NOSOUND);

  song({440, 55});
  backend.changes.clear();
  ASSERT_EQ(gx::FXPLAYSOUND(&sound, 0, 0, 1), 0);
  for (uint64_t t = 6; t <= 30; t++) run_to_tick(t);
  // One change at the start, then two at each of the 25 ticks from 6 to 30, makes 51.
  EXPECT_EQ(heard().size(), 1u + 2 * 25) << "off and on again at every tick";
  EXPECT_EQ(gx::FXREMOVESOUND(0), 0);
  EXPECT_EQ(pc::machine().speaker.sounding_hz(), 0);
  EXPECT_EQ(pc::machine().vector(0x1C), nullptr);
}

TEST_F(Player, EmptyEventsPlayedWithoutEndNeverHoldUpTheTick) {
  song({0, 0, 0, 0});
  ASSERT_EQ(gx::FXPLAYSOUND(&sound, 0, 0, 1), 0);
  // Getting through this loop is half the test: a handler that kept searching for an event with
  // some length would never return.
  for (uint64_t t = 1; t <= 4; t++) run_to_tick(t);
  EXPECT_TRUE(backend.changes.empty());
  EXPECT_EQ(gx::FXREMOVESOUND(0), 0) << "still current until removed";
}

TEST_F(Player, RefusalsAndTheirCodes) {
  EXPECT_EQ(gx::FXREMOVESOUND(0), gx::fxERR_NOTINSTALLED);
  EXPECT_EQ(gx::FXINSTALLSOUND(2), gx::fxERR_FORMAT);
  // The format is checked before the installed state, since nothing is installed at this point
  // either.
  EXPECT_EQ(gx::FXREMOVESOUND(-1), gx::fxERR_FORMAT);
  EXPECT_EQ(gx::FXINSTALLSOUND(1), gx::fxERR_NOTINSTALLED) << "there is no sound card";
  std::vector<uint16_t> events = {440, 55, 0, 55};
  ASSERT_EQ(gx::FXSETSOUNDHEADER(&sound, 1, events.data(), 8), 0);
  EXPECT_EQ(sound.id, 0xCA21);
  EXPECT_EQ(gx::FXPLAYSOUND(&sound, 0, 1, 1), gx::fxERR_NOTINSTALLED);
  ASSERT_EQ(gx::FXINSTALLSOUND(0), 0);
  ASSERT_EQ(gx::FXINSTALLSOUND(0), 0) << "installed already: nothing happens";

  struct Case {
    uint16_t id;
    int16_t format;
    int32_t start;
    int16_t code;
  } cases[] = {
      {0xCA20, 1, 0, gx::fxERR_NOTSOUND},         {0xCA21, 2, 0, gx::fxERR_FORMAT},
      {0xCA21, 0x101, 0, gx::fxERR_NOTINSTALLED}, {0xCA21, 1, 9, gx::gxERR_POSITION},
      {0xCA21, 1, -4, gx::gxERR_POSITION},        {0xCA21, 1, 8, 0},
  };
  for (const Case& c : cases) {
    // A fresh copy keeps one case's changes out of the next. The one accepted case ends at once,
    // so no sound is left playing from this local header.
    gx::FXSOUND h = sound;
    h.id = c.id;
    h.format = c.format;
    EXPECT_EQ(gx::FXPLAYSOUND(&h, c.start, 1, 1), c.code)
        << std::hex << c.id << " format " << c.format << std::dec << " start " << c.start;
  }
  EXPECT_TRUE(backend.changes.empty()) << "a start at the end plays nothing";
  EXPECT_EQ(gx::FXREMOVESOUND(0), gx::fxERR_NOSOUND) << "that sound ended at once";

  ASSERT_EQ(gx::FXINSTALLSOUND(0), 0);
  ASSERT_EQ(gx::FXPLAYSOUND(&sound, 0, 1, 1), 0);
  EXPECT_EQ(gx::FXPLAYSOUND(&sound, 0, 1, 1), gx::fxERR_BUSY);
  // Success here shows that the refused second play left the first sound running. Removing it also
  // uninstalls the speaker, hence the new install further down.
  EXPECT_EQ(gx::FXREMOVESOUND(0), 0);
  EXPECT_EQ(gx::FXREMOVESOUND(0), gx::fxERR_NOTINSTALLED) << "removed";
  ASSERT_EQ(gx::FXINSTALLSOUND(0), 0);
  ASSERT_EQ(gx::FXPLAYSOUND(&sound, 0, 1, 1), 0);
  run_to_tick(2);
  EXPECT_EQ(gx::FXREMOVESOUND(0), gx::fxERR_NOSOUND) << "after the sound's own end";
}

TEST_F(Player, InstallingSwitchesTheSpeakerOff) {
  dos::outportb(0x61, 3);
  // Without a speaker that is already sounding, the silence checked after the install would prove
  // nothing.
  ASSERT_GT(pc::machine().speaker.sounding_hz(), 0);
  ASSERT_EQ(gx::FXINSTALLSOUND(0), 0);
  EXPECT_EQ(pc::machine().speaker.sounding_hz(), 0);
}

TEST_F(Player, ForegroundWaitsForTheEndAndTheWatchedEscStopsIt) {
  struct Case {
    bool watch;
    // A BIOS key word, scan code above character: 0x011B is Esc and 0x1E61 is "a". Zero means that
    // no key is typed.
    uint16_t key;
    int16_t code;
    uint64_t end_tick;  // when the call returns, in whole ticks
    int keys_left;
  } cases[] = {
      {false, 0, 0, 4, 0},
      {false, 0x011B, 0, 4, 1},  // unwatched, the key waits for the program
      {true, 0x1E61, 0, 4, 0},   // watched, other keys are dropped
      {true, 0x011B, gx::gxERR_ESCAPE, 0, 0},
  };
  for (const Case& c : cases) {
    backend.cycles = 0;
    pc::machine().reset();
    backend.changes.clear();
    // Must come after the reset, which switches the watch off again.
    gx::GXKEYCHECK(c.watch ? 1 : 0);
    song({784, 110, 0, 110});
    // Typed ahead, because the foreground call below does not return until the sound has ended or
    // been stopped.
    if (c.key != 0) pc::machine().type_key(c.key);
    EXPECT_EQ(gx::FXPLAYSOUND(&sound, 0, 1, 0), c.code) << std::hex << c.key;
    // Two ticks of tone and two of silence make 4; the watched Esc ends the call before the first
    // tick has passed.
    EXPECT_EQ(backend.cycles / kCyclesPerTick, c.end_tick) << std::hex << c.key;
    EXPECT_EQ(pc::machine().keyboard.size(), c.keys_left) << std::hex << c.key;
    EXPECT_EQ(pc::machine().speaker.sounding_hz(), 0) << std::hex << c.key;
    EXPECT_EQ(pc::machine().vector(0x1C), nullptr) << "unhooked";
    EXPECT_EQ(gx::FXREMOVESOUND(0), gx::fxERR_NOSOUND) << "idle";
  }
}

}  // namespace
