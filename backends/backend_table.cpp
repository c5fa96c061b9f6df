#include "backends/backend_table.h"

#if TESS_HAS_WINDOW
#include "window_module.h"
#endif
#if TESS_HAS_HEADLESS
#include "headless_port.h"
#endif
#if TESS_HAS_WEB
#include "web_port.h"
#endif

namespace pc {
namespace {

[[maybe_unused]] bool always(std::string*) {
  return true;
}

// Each back end the build has, under its own guard, as SDL keeps one bootstrap line per
// driver.
constexpr BackendEntry kBackends[] = {
#if TESS_HAS_WINDOW
    {"window", "a window on the desktop, with sound, in real time", true, &window_module_available,
     &run_window_module},
#endif
#if TESS_HAS_HEADLESS
    // Never given unasked, as SDL never picks its dummy video driver unasked: it shows
    // nothing and waits for no one, so a DOS user who starts the book where no window can
    // open is told why rather than left with a run that ends unseen.
    {"headless", "no window and no sound; a virtual clock, so a run repeats exactly", false,
     &always, &run_headless},
#endif
#if TESS_HAS_WEB
    {"web", "the page in a web browser, with sound, in real time", true, &always, &web::run_web},
#endif
};

}  // namespace

std::span<const BackendEntry> backends() {
  return kBackends;
}

const BackendEntry* find_backend(std::string_view name) {
  for (const BackendEntry& entry : kBackends) {
    if (name == entry.name) return &entry;
  }
  return nullptr;
}

const BackendEntry* default_backend() {
  const BackendEntry* first = nullptr;
  for (const BackendEntry& entry : kBackends) {
    if (!entry.by_default) continue;
    std::string ignored;
    if (entry.available(&ignored)) return &entry;
    if (first == nullptr) first = &entry;
  }
  return first;
}

}  // namespace pc
