#include "host/key_player.h"

namespace pc {

uint64_t KeyPlayer::next_due() const {
  if (!next_is_timed()) return kNever;
  return last_due_ + cycles_of_ms_ceil(keys_[next_].after_ms);
}

bool KeyPlayer::type_due(Machine& machine, uint64_t now) {
  bool typed = false;
  for (uint64_t due = next_due(); due != kNever && due <= now; due = next_due()) {
    last_due_ = due;
    machine.type_key(keys_[next_++].word);
    typed = true;
  }
  return typed;
}

void KeyPlayer::type_plain(Machine& machine, uint64_t now) {
  last_due_ = now;
  machine.type_key(keys_[next_++].word);
}

}  // namespace pc
