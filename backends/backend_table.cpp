/*
 * Maps a back end's name to its availability check and run function by searching a constant table
 * in order; a name not in it gives null.
 */
#include "backends/backend_table.h"

#include "headless_backend.h"
#include "window_module.h"

namespace pc {
namespace {

bool always(std::string*) {
  return true;
}

constexpr BackendEntry kBackends[] = {
    {"window", &window_module_available, &run_window_module},
    {"headless", &always, &run_headless},
};

}  // namespace

const BackendEntry* find_backend(std::string_view name) {
  for (const BackendEntry& entry : kBackends) {
    if (name == entry.name) return &entry;
  }
  return nullptr;
}

}  // namespace pc
