// The headless back end: no window and no audio device, and a virtual clock that moves only
// when the program waits, so that a run depends on its command line alone and the same run
// gives the same files, byte for byte. The core does the rest.
#pragma once

#include <cstdint>

#include "core/port.h"
#include "host/session.h"

namespace pc {

class HeadlessPort final : public Port {
 public:
  explicit HeadlessPort(uint32_t start_of_day) : start_of_day_(start_of_day) {}

  // Nobody types: only the script's keys come in, and a wait it cannot end ends the run.
  bool person() const override { return false; }
  uint64_t now() override { return now_; }
  const uint64_t* clock_counter() override { return &now_; }
  // Nothing can cut a nap short: the core stops at its keys' moments itself.
  void nap(uint64_t until) override {
    if (until > now_) now_ = until;
  }
  uint32_t start_of_day() override { return start_of_day_; }

 private:
  uint32_t start_of_day_;
  uint64_t now_ = 0;
};

// The headless entry of the back-end table: the session's program on a virtual clock that
// starts at the time of day of --clock.
int run_headless(Session& session);

}  // namespace pc
