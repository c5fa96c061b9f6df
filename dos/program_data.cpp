// The loader of the program's data: the list of registered variables and their reload.
#include "dos/program_data.h"

namespace dos {

namespace {

// Constant-initialised, so it is empty before any unit's registrations run, whatever order
// the units are initialised in.
constinit LoadedVariable* registered = nullptr;

}  // namespace

void add_program_data(LoadedVariable& variable) noexcept {
  variable.next = registered;
  registered = &variable;
}

void load_program_data() noexcept {
  for (const LoadedVariable* v = registered; v != nullptr; v = v->next)
    std::memcpy(v->address, v->as_loaded, v->size);
}

}  // namespace dos
