/*
 * Looks for the window module in two places, loads the first that has the entry point and keeps
 * that entry for later calls. window_module_available() must have returned true before
 * run_window_module(), which calls the kept pointer untested. On success `why` is left as it was.
 */
#include "window_module.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace pc {
namespace {

WindowEntry g_entry = nullptr;

std::filesystem::path executable_dir() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path(".") : exe.parent_path();
}

}  // namespace

bool window_module_available(std::string* why) {
  if (g_entry != nullptr) return true;
  const std::filesystem::path dir = executable_dir();
  const std::filesystem::path candidates[] = {
      dir / TESS_WINDOW_MODULE,
      dir / TESS_WINDOW_MODULE_DIR / TESS_WINDOW_MODULE,
  };
  // Stays empty when neither file exists, which selects the "not installed" message; otherwise it
  // holds the last failure.
  std::string failure;
  for (const std::filesystem::path& path : candidates) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) continue;
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
      failure = dlerror();
      continue;
    }
    g_entry = reinterpret_cast<WindowEntry>(dlsym(module, kWindowEntryName));
    if (g_entry != nullptr) return true;
    failure = path.string() + " has no window entry";
    // Only a rejected module is closed: g_entry points into the loaded one.
    dlclose(module);
  }
  *why = failure.empty() ? "the window back end " TESS_WINDOW_MODULE " is not installed beside " +
                               dir.string() + "; try --headless"
                         : "cannot load the window back end: " + failure + "; try --headless";
  return false;
}

int run_window_module(Session& session) {
  return g_entry(&session);
}

}  // namespace pc
