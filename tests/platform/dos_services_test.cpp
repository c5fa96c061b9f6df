/*
 * Calls the emulated DOS and BIOS services as a program would, through register blocks, ports and
 * C runtime functions, and checks what they do to the machine behind them. The video and console
 * tests run on a fixture that supplies a hand-moved clock and the trace text, so a service is
 * judged by the state it leaves, the value it returns and the lines it logs. The runtime tests do
 * without the fixture and look at results, buffers and the exception that carries an exit status.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "tests/support/machine_fixture.h"

namespace pc {
namespace {

using testing::MachineTest;
using VideoBiosTest = MachineTest;

// Levels are cut to their low six bits: 0x55 becomes 0x15, which the trace prints as 21.
TEST_F(VideoBiosTest, SetsOneDacRegisterWithSixBitLevels) {
  dos::REGS r{};
  r.x.ax = 0x1010;
  r.x.bx = 6;
  r.h.dh = 63;    // red
  r.h.ch = 0x55;  // green, more than six bits
  r.h.cl = 9;     // blue
  dos::int86(0x10, &r, &r);
  EXPECT_EQ(machine().video.dac(6), (std::array<uint8_t, 3>{63, 0x15, 9}));
  uint8_t rgb[16][3];
  machine().video.palette_rgb(rgb);
  EXPECT_EQ(rgb[6][0], 170) << "colour 6 shows register 20, not register 6";
  EXPECT_EQ(trace_text(), "0.000 dac 6 63 21 9\n");
}

TEST_F(VideoBiosTest, SetsAndReportsModesAndPaletteRegisters) {
  dos::REGS in{};
  dos::REGS out{};
  in.h.ah = 0x00;
  in.h.al = 0x12;
  dos::int86(0x10, &in, &out);
  EXPECT_EQ(machine().video.mode().bios_mode, 0x12);
  in.h.ah = 0x0F;
  in.h.al = 0;
  // int86 returns AX as well as filling out: 80 columns (0x50) in the high byte, mode 0x12 in the
  // low.
  EXPECT_EQ(dos::int86(0x10, &in, &out), 0x5012);
  EXPECT_EQ(out.h.al, 0x12);
  EXPECT_EQ(out.h.ah, 80);
  in.x.ax = 0x1000;
  in.h.bl = 1;
  in.h.bh = 57;
  dos::int86(0x10, &in, &out);
  EXPECT_EQ(machine().video.palette(1), 57);

  // Services it does not know, and other interrupts, change nothing.
  in.x.ax = 0x0C05;
  dos::int86(0x10, &in, &out);
  in.x.ax = 0x0003;
  // Taken for the video interrupt, AX 0003 would ask for mode 3, so the mode check below shows
  // that the interrupt number counts.
  dos::int86(0x21, &in, &out);
  EXPECT_EQ(machine().video.mode().bios_mode, 0x12);
  EXPECT_EQ(trace_text(), "0.000 mode 0x12\n0.000 palette 1 57\n");
}

TEST_F(VideoBiosTest, InputStatusShowsAVerticalRetraceOnceAFrame) {
  // A program that waits for the retrace must see it begin and end as the clock runs.
  int retrace_polls = 0;
  int starts = 0;
  // Read ahead of the loop so that a retrace already under way at cycle 0 is not counted as a
  // start.
  bool before = (dos::inportb(0x3DA) & 8) != 0;
  const uint64_t frame = kTimerHz / 60;
  for (uint64_t c = 0; c < 3 * frame; c += 50) {
    backend.cycles = c;
    const bool now = (dos::inportb(0x3DA) & 8) != 0;
    retrace_polls += now;
    starts += now && !before;
    before = now;
  }
  EXPECT_EQ(starts, 3);
  // The retrace bit is up for an eighth of each frame: 3 * 19886 / 8 / 50 gives 149 polls, with
  // one poll of slack per frame.
  EXPECT_NEAR(retrace_polls, 3 * frame / 8 / 50, 3);
  EXPECT_EQ(dos::inportb(0x3C0), 0xFF) << "ports without a device read as open bus";
}

TEST(Runtime, RandRepeatsAfterTheSameSeedAndStaysInRange) {
  auto draw = [](unsigned seed) {
    dos::srand(seed);
    std::vector<int> v;
    for (int i = 0; i < 2000; ++i) v.push_back(dos::rand());
    return v;
  };
  const std::vector<int> a = draw(4711);
  EXPECT_EQ(draw(4711), a);
  EXPECT_NE(draw(4712), a);
  int low = 32767, high = 0;
  for (int x : a) {
    ASSERT_GE(x, 0);
    ASSERT_LE(x, dos::RAND_MAX);
    low = std::min(low, x);
    high = std::max(high, x);
  }
  EXPECT_LT(low, 1000);
  EXPECT_GT(high, 31767) << "values spread over the whole range";
}

TEST(Runtime, ItoaConvertsInEveryRadix) {
  struct Case {
    int value;
    int radix;
    const char* text;
  };
  // -1 in radix 16 comes out as 16 bits, yet 100000 in decimal is not cut to 16. A radix outside 2
  // to 36 yields an empty string.
  const Case cases[] = {
      {0, 10, "0"},           {255, 16, "ff"}, {-42, 10, "-42"},     {5, 2, "101"},
      {-1, 16, "ffff"},       {35, 36, "z"},   {32767, 10, "32767"}, {-32768, 10, "-32768"},
      {100000, 10, "100000"}, {7, 1, ""},      {7, 37, ""}};
  for (const Case& c : cases) {
    char buffer[40] = "junk";
    EXPECT_EQ(dos::itoa(c.value, buffer, c.radix), buffer);
    EXPECT_STREQ(buffer, c.text) << c.value << " radix " << c.radix;
  }
}

TEST(Runtime, FarHeapRefusesMoreThanConventionalMemory) {
  void* empty = dos::farmalloc(0);
  EXPECT_NE(empty, nullptr);
  dos::farfree(empty);
  EXPECT_EQ(dos::farmalloc(640ul * 1024 + 1), nullptr);
  auto* block = static_cast<unsigned char*>(dos::farmalloc(640ul * 1024));
  ASSERT_NE(block, nullptr);
  block[640ul * 1024 - 1] = 1;
  dos::farfree(block);
  dos::farfree(nullptr);
}

// What a program still holds when it ends is given back with the reset, as DOS freed a
// program's memory when it exited (the sanitizer build's leak check shows it); freeing such a
// block afterwards does nothing.
TEST(Runtime, FarHeapIsGivenBackAtReset) {
  auto* kept = static_cast<unsigned char*>(dos::farmalloc(4096));
  ASSERT_NE(kept, nullptr);
  kept[4095] = 1;
  pc::machine().reset();
  dos::farfree(kept);
  void* fresh = dos::farmalloc(16);
  ASSERT_NE(fresh, nullptr);
  dos::farfree(fresh);
  dos::farfree(fresh);  // freed once only
}

TEST(Runtime, ExitEndsTheProgramWithItsStatus) {
  try {
    dos::exit(7);
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 7);
    return;
  }
  FAIL() << "exit returned";
}

using ConsoleTest = MachineTest;

TEST_F(ConsoleTest, PrintfWritesToTheTextScreen) {
  // The count takes in the newline: 22 visible characters and one more.
  EXPECT_EQ(dos::printf("gxOpenLib error: %d\n", -2001), 23);
  dos::printf("ok");
  const uint16_t* text = machine().video.text();
  const std::string first = "gxOpenLib error: -2001";
  for (size_t i = 0; i < first.size(); ++i) ASSERT_EQ(text[i] & 0xFF, first[i]) << i;
  // Rows are 80 cells wide, so cell 80 opens the second row; the high byte 07 is the attribute.
  EXPECT_EQ(text[80], 0x0700 | 'o') << "a new line starts at the left edge";
  EXPECT_EQ(text[81], 0x0700 | 'k');
}

}  // namespace
}  // namespace pc
