// Input a test's program sends to the window. The program starts before the window does, and
// SDL drops events pushed before its event queue runs; a user's hands wait for the window too.
#pragma once

#include <SDL.h>

#include "window_run.h"

namespace pc::testing {

inline void push_to_window(SDL_Event ev) {
  sdl::wait_for_window_events();
  SDL_PushEvent(&ev);
}

// A key pressed on the window's keyboard, with the modifiers `mod` (KMOD_* bits).
inline void press(SDL_Scancode scancode, uint16_t mod = 0) {
  SDL_Event ev{};
  ev.type = SDL_KEYDOWN;
  ev.key.state = SDL_PRESSED;
  ev.key.keysym.scancode = scancode;
  ev.key.keysym.mod = mod;
  push_to_window(ev);
}

}  // namespace pc::testing
