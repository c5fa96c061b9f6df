// A back end for tests and benchmarks: a clock that moves only as it is told, keys handed in
// when the program blocks, and a record of what the machine reported.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include "machine/machine.h"

namespace pc::testing {

class FakeBackend : public Backend {
 public:
  uint64_t cycles = 0;
  // How far the clock moves at each reading and at each poll; both 0 is a clock that stands
  // still between the settings a test makes.
  uint64_t cycles_per_read = 0;
  uint64_t cycles_per_poll = 0;
  // Hand the clock to the machine as a counter (as the headless back end does); read at
  // attach, and meant for a clock that does not move at readings.
  bool counter_clock = false;
  std::deque<uint16_t> keys_on_wait;  // typed one at a time when the program blocks
  // Keys typed at their time (in cycles, in order) as a pause sleeps past it.
  std::vector<std::pair<uint64_t, uint16_t>> timed;
  std::vector<SpeakerChange> changes;
  uint64_t drawn = 0;  // drawing calls reported
  int key_waits = 0;
  int keyboard_polls = 0;
  int clock_polls = 0;
  std::function<void()> after_drew;  // a look at the card each time work was drawn
  bool watching = true;              // whether the card may be looked at in passing

  uint64_t now() override { return cycles += cycles_per_read; }
  const uint64_t* clock_counter() override { return counter_clock ? &cycles : nullptr; }
  void clock_polled() override {
    ++clock_polls;
    cycles += cycles_per_poll;
  }
  void sleep_until(uint64_t c) override {
    while (!timed.empty() && timed.front().first <= c) {
      if (timed.front().first > cycles) cycles = timed.front().first;
      machine().type_key(timed.front().second);
      timed.erase(timed.begin());
    }
    if (c > cycles) cycles = c;
  }
  void keyboard_polled() override { ++keyboard_polls; }
  void wait_key() override {
    ++key_waits;
    if (keys_on_wait.empty()) throw ProgramExit{3};
    machine().type_key(keys_on_wait.front());
    keys_on_wait.pop_front();
  }
  void drew() override {
    ++drawn;
    if (after_drew) after_drew();
  }
  bool watches_drawing() override { return watching; }
  void speaker_changed(const SpeakerChange& change) override { changes.push_back(change); }
};

}  // namespace pc::testing
