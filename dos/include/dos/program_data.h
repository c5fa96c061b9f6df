// The program's data segment as DOS loaded it. Every variable of the program's data is
// registered here with a copy of its bytes as loaded, so that each run of the program
// starts from them again, as a program loaded afresh from disk did. A module names its
// variables right below their definitions:
//
//   static int16_t jj = 0;
//   static int16_t iact = -1;
//   DOS_DATA(jj, iact);
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <type_traits>

namespace dos {

// One registered variable: where it lives and its bytes as loaded.
struct LoadedVariable {
  void* address = nullptr;
  const std::byte* as_loaded = nullptr;
  std::size_t size = 0;
  LoadedVariable* next = nullptr;
};

// Links `variable` into the list that load_program_data walks; it must live to the end.
void add_program_data(LoadedVariable& variable) noexcept;

// Takes the copies of some variables' bytes and registers them. Defined below the variables
// in the same translation unit, it is made after their own initialisation, which the ordered
// initialisation of one unit guarantees, so the copies hold the bytes as loaded.
template <typename... T>
class ProgramData {
  static_assert((std::is_trivially_copyable_v<T> && ...), "program data is put back bytewise");
  static_assert(!(std::is_const_v<T> || ...), "constant data never changes: nothing to load");

 public:
  explicit ProgramData(T&... variables) noexcept {
    std::size_t index = 0;
    std::size_t offset = 0;
    (take(entries_[index++], offset, variables), ...);
  }
  ProgramData(const ProgramData&) = delete;
  ProgramData& operator=(const ProgramData&) = delete;

 private:
  template <typename V>
  void take(LoadedVariable& entry, std::size_t& offset, V& variable) noexcept {
    std::memcpy(as_loaded_ + offset, std::addressof(variable), sizeof(V));
    entry.address = std::addressof(variable);
    entry.as_loaded = as_loaded_ + offset;
    entry.size = sizeof(V);
    offset += sizeof(V);
    add_program_data(entry);
  }

  std::byte as_loaded_[(sizeof(T) + ...)];
  LoadedVariable entries_[sizeof...(T)];
};

// Puts every registered variable back to its bytes as loaded.
void load_program_data() noexcept;

}  // namespace dos

// Registers the variables named as program data; written right below their definitions.
#define DOS_DATA(first, ...)                                    \
  [[maybe_unused]] static ::dos::ProgramData dos_data_##first { \
    first __VA_OPT__(, ) __VA_ARGS__                            \
  }
