// The window back end lives in a module of its own (tessellon-window.so), loaded only when a
// window opens, so that a headless run never loads SDL and the libraries behind it.
#pragma once

#include <string>

namespace pc {

class Session;

// The module's entry point, as exported by it.
using WindowEntry = int (*)(Session*);
inline constexpr char kWindowEntryName[] = "tessellon_window_run";

// Loads the module from beside the executable (or the installed module folder relative to it)
// and finds its entry. False, with a one-line reason, when it is missing or does not load.
bool window_module_available(std::string* why);
int run_window_module(Session& session);

}  // namespace pc
