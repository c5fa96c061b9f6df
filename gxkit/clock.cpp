// The kit's millisecond clock, its pauses with the keyboard watch, and its random generator.
#include <algorithm>

#include "dos/dos.h"
#include "gxkit/gxkit.h"
#include "machine/machine.h"

namespace gx {

namespace {

constexpr int kEsc = 27;
// Pauses sleep in steps of about 5 ms so that a key typed meanwhile is seen in time.
constexpr uint64_t kDelayStepCycles = pc::kTimerHz / 200;

// The keyboard watch and the kit's random seed belong to the machine: a reset clears them.
struct ClockState {
  bool key_check = false;
  uint32_t random = 1;
};

ClockState& clock_state() {
  return pc::machine().layers.get<ClockState>();
}

// Reads and drops the keys waiting; true when one of them was Esc. Only the first look of a
// pause is a keyboard poll (which lets a headless clock move on): the looks after a sleep
// find every key the sleep let in, and polling there would stretch the pause past its end.
bool drop_keys(bool poll) {
  bool esc = false;
  pc::Machine& m = pc::machine();
  while (poll ? dos::bioskey(1) != 0 : (m.service(), !m.keyboard.empty())) {
    if ((dos::bioskey(0) & 0xFF) == kEsc) esc = true;
  }
  return esc;
}

}  // namespace

int16_t GXKEYCHECK(int16_t on) {
  clock_state().key_check = on != 0;
  return gxSUCCESS;
}

bool key_check() {
  return clock_state().key_check;
}

int32_t GXGETTIME() {
  pc::Machine& m = pc::machine();
  m.clock_polled();
  m.service();
  // Ticks fall on every 65536th cycle of the machine's clock, so the cycles since the last
  // tick refine the count as the timer's counter does on a PC.
  const double ticks = m.ticks_of_day();
  const double within = static_cast<double>(m.cycles() % pc::kCyclesPerTick) / pc::kCyclesPerTick;
  return static_cast<int32_t>((ticks + within) * 54.9);
}

int16_t GXDELAY(int32_t ms) {
  pc::Machine& m = pc::machine();
  m.service();
  const uint64_t start = m.cycles();
  const uint64_t length = ms <= 0 ? 0 : (static_cast<uint64_t>(ms) * pc::kTimerHz + 999) / 1000;
  const uint64_t end = start + length;
  for (bool first = true;; first = false) {
    if (clock_state().key_check && drop_keys(first)) return gxERR_ESCAPE;
    const uint64_t now = m.cycles();
    if (now >= end) return gxSUCCESS;
    m.sleep_until(std::min(end, now + kDelayStepCycles));
    m.service();
  }
}

int16_t GXSETRANDOM(uint16_t seed) {
  clock_state().random = seed;
  return gxSUCCESS;
}

int16_t GXRANDOM() {
  // A linear congruential generator of the period's usual constants; 15 bits out.
  uint32_t& seed = clock_state().random;
  seed = seed * 1103515245u + 12345u;
  return static_cast<int16_t>((seed >> 16) & 0x7FFF);
}

}  // namespace gx
