// Plays a key script into the machine, for every back end alike: a plain key when the program
// blocks on a key read with the buffer empty, a timed key at its due time.
//
// Rounding: a timed key +N is due ceil(N * 1,193,180 / 1000) cycles after the previous key's
// due time (a plain key's due time is the moment it was typed). Counting from the due time
// means a late wake-up never stretches the rest of the script; rounding up means the kit's
// millisecond clock reads at least the full delay when the key arrives.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "host/keyscript.h"
#include "machine/machine.h"

namespace pc {

class KeyPlayer {
 public:
  static constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();

  explicit KeyPlayer(std::vector<ScriptKey> keys = {}) : keys_(std::move(keys)) { find_due(); }

  bool used_up() const { return next_ >= keys_.size(); }
  bool next_is_timed() const { return !used_up() && keys_[next_].timed; }
  bool next_is_plain() const { return !used_up() && !keys_[next_].timed; }
  size_t left() const { return keys_.size() - next_; }
  // When the next key is due; kNever unless it is timed.
  uint64_t next_due() const { return next_due_; }
  // The due time of the key typed last (0 before the first).
  uint64_t last_due() const { return last_due_; }

  // Types every timed key due by `now`. True when it typed one. Back ends ask at every wait
  // and poll, and mostly nothing is due.
  bool type_due(Machine& machine, uint64_t now) {
    return now >= next_due_ && type_due_keys(machine, now);
  }
  // Types the next key, a plain one, at `now`.
  void type_plain(Machine& machine, uint64_t now);

 private:
  void find_due();
  bool type_due_keys(Machine& machine, uint64_t now);

  std::vector<ScriptKey> keys_;
  size_t next_ = 0;
  uint64_t last_due_ = 0;
  uint64_t next_due_ = kNever;
};

// Emulated cycles of `ms` milliseconds, rounded up.
constexpr uint64_t cycles_of_ms_ceil(uint64_t ms) {
  return (ms * kTimerHz + 999) / 1000;
}

}  // namespace pc
