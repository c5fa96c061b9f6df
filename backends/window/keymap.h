// Host key events to what a PC keyboard and its BIOS deliver: a key word of scan code * 256 +
// character code, as int 16h function 0 returns it for a US layout.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace pc::sdl {

// The key word a key press gives with the modifiers `mod` (KMOD_* bits), or 0 for a key the
// BIOS does not report (a modifier alone, F11, F12, keys of no PC keyboard).
uint16_t bios_key_word(SDL_Scancode scancode, uint16_t mod);

// Keys the window keeps for itself; they never reach the program.
enum class HostKey {
  kNone,              // an ordinary key: the program gets it
  kToggleFullscreen,  // Alt+Enter, F11
  kScreenshot,        // PrintScreen, Ctrl+F5
  kSwallow,           // Ctrl+Alt+F-key: no console switch, nothing typed
  kQuit,              // Ctrl+F9: the book ends at once, status 0, as emulators have it
  kStepBack,          // Ctrl+Left: back to the key wait before the current one
  kStepForward,       // Ctrl+Right: forward again to the step stepped back from
  kBackToMenu,        // Ctrl+Up: back to the menu's wait the part under way was chosen at
  kPause,             // Pause, Ctrl+P: the emulated clock stops and goes on
  kSlower,            // Ctrl+Minus: half the speed, down to a quarter
  kFaster,            // Ctrl+Plus (Ctrl+Equals): twice the speed, up to four times
  kNormalSpeed,       // Ctrl+0: the machine's own speed
  kRecordVideo,       // Ctrl+F7: start or stop recording a video of the run
};
HostKey host_key(SDL_Scancode scancode, uint16_t mod);

}  // namespace pc::sdl
