/*
 * Types a script's keys into the machine as their turn comes: timed ones once their delay has run,
 * recorded ones once their call and nap are reached, plain ones when the caller asks.
 */
#include "host/key_player.h"

namespace pc {

void KeyPlayer::find_due() {
  held_ = false;
  next_due_ = next_is_timed() ? last_due_ + cycles_of_ms_ceil(keys_[next_].after_ms) : kNever;
}

bool KeyPlayer::type_due_keys(Machine& machine, uint64_t now) {
  bool typed = false;
  while (next_due_ != kNever && next_due_ <= now) {
    // The due time, not `now`, starts the next delay, so late calls don't stretch the script.
    last_due_ = next_due_;
    machine.type_key(keys_[next_++].word);
    find_due();
    typed = true;
  }
  return typed;
}

bool KeyPlayer::type_recorded_keys(Machine& machine, uint64_t call, uint64_t naps) {
  bool typed = false;
  while (next_is_recorded() && !later(keys_[next_], call, naps)) {
    last_due_ = keys_[next_].cycles;
    machine.type_key(keys_[next_++].word);
    typed = true;
  }
  return typed;
}

void KeyPlayer::type_plain(Machine& machine, uint64_t now) {
  last_due_ = now;
  machine.type_key(keys_[next_++].word);
  find_due();
}

}  // namespace pc
