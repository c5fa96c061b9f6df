/*
 * Hands each next_index call a slot number of its own, from kFixedSlots up, and destroys the
 * slots' objects from the highest down.
 */
#include "machine/layer_state.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace pc {

size_t LayerState::next_index() {
  static std::atomic<size_t> next{kFixedSlots};
  const size_t index = next.fetch_add(1);
  if (index >= kSlots) {
    std::fputs("tessellon: more kinds of layer state than LayerState::kSlots\n", stderr);
    std::abort();
  }
  return index;
}

void LayerState::clear() {
  for (size_t i = kSlots; i-- > 0;) {
    Slot& s = slots_[i];
    if (s.object != nullptr) s.destroy(s.object);
    // Emptied so that a second clear destroys nothing twice.
    s = Slot{};
  }
}

}  // namespace pc
