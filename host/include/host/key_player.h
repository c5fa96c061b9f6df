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
  bool next_is_timed() const { return !used_up() && (keys_[next_].timed || held_); }
  bool next_is_plain() const {
    return !used_up() && !keys_[next_].timed && !keys_[next_].recorded && !held_;
  }
  // The next key's BIOS word; 0 when the script is used up.
  uint16_t next_word() const { return used_up() ? 0 : keys_[next_].word; }
  // Makes the next key, when it is a plain one, due at `due` as a timed key would be: a key
  // wait that a video holds on the screen.
  void hold_plain(uint64_t due) {
    if (!next_is_plain()) return;
    held_ = true;
    next_due_ = due;
  }
  bool next_is_recorded() const { return !used_up() && keys_[next_].recorded; }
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

  // Recorded keys, by the moment of the run they came in at: the `call`-th call to the core,
  // once `naps` naps had ended.
  // The emulated time the nap about to end as the `naps`-th must end at, for a recorded key
  // that came in right after it; kNever when none did.
  uint64_t recorded_cut(uint64_t call, uint64_t naps) const {
    if (!next_is_recorded()) return kNever;
    const ScriptKey& k = keys_[next_];
    return k.call == call && k.nap == naps ? k.cycles : kNever;
  }
  // Types the recorded keys that came in at (call, naps), and any whose moment has passed
  // (a replay that went another way than the run it was recorded from). True when it typed.
  bool type_recorded(Machine& machine, uint64_t call, uint64_t naps) {
    return next_is_recorded() && !later(keys_[next_], call, naps) &&
           type_recorded_keys(machine, call, naps);
  }
  // Whether the next recorded key's moment has passed without its coming in.
  bool recorded_missed(uint64_t call, uint64_t naps) const {
    if (!next_is_recorded()) return false;
    const ScriptKey& k = keys_[next_];
    return k.call < call || (k.call == call && k.nap < naps);
  }

 private:
  void find_due();
  bool type_due_keys(Machine& machine, uint64_t now);
  bool type_recorded_keys(Machine& machine, uint64_t call, uint64_t naps);
  static bool later(const ScriptKey& k, uint64_t call, uint64_t naps) {
    return k.call > call || (k.call == call && k.nap > naps);
  }

  std::vector<ScriptKey> keys_;
  size_t next_ = 0;
  bool held_ = false;  // the next key, a plain one, is due as hold_plain made it
  uint64_t last_due_ = 0;
  uint64_t next_due_ = kNever;
};

// Emulated cycles of `ms` milliseconds, rounded up.
constexpr uint64_t cycles_of_ms_ceil(uint64_t ms) {
  return (ms * kTimerHz + 999) / 1000;
}

}  // namespace pc
