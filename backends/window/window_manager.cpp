/*
 * Asks the X server for the property an EWMH window manager sets on the root window.
 */
#include "window_manager.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace pc::sdl {

bool window_manager_running(SDL_Window* window) {
  SDL_SysWMinfo info;
  // SDL checks this version before it fills `info`; unset, the query could fail and pass for a
  // running manager.
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) == SDL_FALSE || info.subsystem != SDL_SYSWM_X11) {
    return true;
  }
  // An EWMH window manager names its check window on the root window.
  Display* x = info.info.x11.display;
  // With True the atom is only looked up, never created, so None means the property cannot be set.
  const Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;
  Atom type = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  const int got = XGetWindowProperty(x, DefaultRootWindow(x), check, 0, 1, False, XA_WINDOW, &type,
                                     &format, &items, &after, &data);
  const bool running = got == Success && type == XA_WINDOW && items == 1;
  if (data != nullptr) XFree(data);
  return running;
}

}  // namespace pc::sdl
