/*
 * Keeps typed key words in a fixed ring and takes keys and a quit request posted through a locked
 * inbox. Posted keys do not enter the ring by themselves: take_posted_keys only hands them to its
 * caller.
 */
#include "machine/machine.h"

namespace pc {

bool Keyboard::push(uint16_t word) {
  if (count_ == kCapacity) return false;
  // With head_ on the last slot and one word held, the next word wraps to slot 0.
  words_[(head_ + count_) % kCapacity] = word;
  ++count_;
  return true;
}

uint16_t Keyboard::peek() const {
  return count_ == 0 ? 0 : words_[head_];
}

uint16_t Keyboard::pop() {
  if (count_ == 0) return 0;
  const uint16_t word = words_[head_];
  head_ = (head_ + 1) % kCapacity;
  --count_;
  return word;
}

bool Machine::type_key(uint16_t word) {
  ++keys_typed_;
  if (backend_ != nullptr) backend_->key_typed(word);
  trace("typed 0x%04X", word);
  return keyboard.push(word);
}

void Machine::post_key(uint16_t word) {
  std::lock_guard<std::mutex> guard(inbox_lock_);
  inbox_.push_back(word);
  keys_posted_.store(true, std::memory_order_release);
}

void Machine::take_posted_keys(std::vector<uint16_t>* keys) {
  if (!keys_posted()) return;
  std::lock_guard<std::mutex> guard(inbox_lock_);
  keys->insert(keys->end(), inbox_.begin(), inbox_.end());
  inbox_.clear();
  // Cleared under the lock, so a later post sets it again.
  keys_posted_.store(false, std::memory_order_relaxed);
}

void Machine::post_quit() {
  std::lock_guard<std::mutex> guard(inbox_lock_);
  quit_ = true;
  posted_.store(true, std::memory_order_release);
}

bool Machine::quit_posted() {
  std::lock_guard<std::mutex> guard(inbox_lock_);
  return quit_;
}

}  // namespace pc
