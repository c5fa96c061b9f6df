// Whether a window manager runs on the window's X display. Without one, nobody acts on SDL's
// request for a full-screen window, so the window covers the screen itself.
#pragma once

#include <SDL.h>

namespace pc::sdl {

// True as well where this cannot be told (not X11): SDL's own full screen is then the way.
bool window_manager_running(SDL_Window* window);

}  // namespace pc::sdl
