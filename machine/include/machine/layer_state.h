// State that the layers above the card keep for the running program: the graphics library's
// settings, the kit's open files, pictures and buffer, the runtime's random seed. The machine
// owns it, so that a reset starts every layer afresh, as switching the PC off and on did.
#pragma once

#include <cstddef>

namespace pc {

class LayerState {
 public:
  LayerState() = default;
  LayerState(const LayerState&) = delete;
  LayerState& operator=(const LayerState&) = delete;
  ~LayerState() { clear(); }

  // Kinds of layer state a program may have; far more than the layers keep.
  static constexpr size_t kSlots = 32;
  // The first slot belongs to the one kind of state that names it as its `kLayerSlot`
  // (the graphics library's, asked for at every drawing call), so that reaching it takes
  // one load fewer; every other kind is numbered at its first use.
  static constexpr size_t kFixedSlots = 1;

  // The layer's state of type T, made with its defaults on first use after a reset. Every
  // platform call asks for its layer's state, so once made it is one indexed load.
  template <class T>
  T& get() {
    Slot& s = slots_[index_of<T>()];
    if (s.object == nullptr) [[unlikely]]
      s = Slot{new T(), [](void* p) { delete static_cast<T*>(p); }};
    return *static_cast<T*>(s.object);
  }

  // Destroys every layer's state, from the highest slot down: the order the kinds were first
  // asked for in the process, not the order this run made them, so no kind's destructor may
  // reach another kind's state.
  void clear();

 private:
  struct Slot {
    void* object = nullptr;
    void (*destroy)(void*) = nullptr;
  };
  template <class T>
  static size_t index_of() {
    if constexpr (requires { T::kLayerSlot; }) {
      static_assert(T::kLayerSlot < kFixedSlots);
      return T::kLayerSlot;
    } else {
      static const size_t index = next_index();
      return index;
    }
  }
  static size_t next_index();  // aborts past kSlots
  Slot slots_[kSlots] = {};
};

}  // namespace pc
