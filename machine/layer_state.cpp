#include "machine/layer_state.h"

#include <atomic>

namespace pc {

size_t LayerState::next_index() {
  static std::atomic<size_t> next{0};
  return next.fetch_add(1);
}

void LayerState::clear() {
  for (size_t i = slots_.size(); i-- > 0;) {
    Slot& s = slots_[i];
    if (s.object != nullptr) s.destroy(s.object);
    s = Slot{};
  }
}

}  // namespace pc
