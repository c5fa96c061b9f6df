// PrintScreen: the screen as shown, saved as a PNG in the user's pictures folder.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace pc::sdl {

// A folder of the user-dirs convention, `key` (XDG_PICTURES_DIR, XDG_VIDEOS_DIR): the
// variable's value `env_value` when set, else the key's line of the user-dirs file (its text
// in `user_dirs`, "$HOME" expanded), else `fallback` in the home folder.
std::string user_dir(const char* key, const char* env_value, const char* home,
                     const std::string& user_dirs, const char* fallback);
// The user-dirs file's text: $XDG_CONFIG_HOME/user-dirs.dirs, else ~/.config/user-dirs.dirs;
// "" when there is none.
std::string user_dirs_text();

// The folder screenshots go to: $XDG_PICTURES_DIR, else the XDG_PICTURES_DIR line of the
// user-dirs file (its text in `user_dirs`, "$HOME" expanded), else ~/Pictures; then
// "tessellon" inside it.
std::string screenshot_dir(const char* env_pictures, const char* home,
                           const std::string& user_dirs);

// The file name for what the window saves at local time `t` (a screenshot, a video), the `n`th
// of that second (0: none before it), with `extension`: tessellon-YYYYMMDD-HHMMSS.png, then
// tessellon-YYYYMMDD-HHMMSS-1.png, ...
std::string stamped_name(const std::tm& t, int n, const char* extension);

// A screenshot in the two forms emulator users know: the screen at its native size as an
// indexed 16-colour PNG (640 x 350 stays 640 x 350, the pixel values are the colour numbers),
// and the 4:3 picture as the window shows it, for sharing.
struct Screenshot {
  int width = 0;  // native
  int height = 0;
  std::vector<uint8_t> indices;  // width x height colour numbers
  uint8_t palette[16][3] = {};
  int shown_width = 0;  // as shown
  int shown_height = 0;
  std::vector<uint8_t> rgb;  // shown_width x shown_height, 3 bytes a pixel
};

// Writes both under a new name in the screenshot folder, which is made if missing:
// NAME.png (native) and NAME-4x3.png (as shown). Their paths go to *native and *shown.
bool save_screenshot(const Screenshot& shot, std::string* native, std::string* shown,
                     std::string* error);

// Writes an 8-bit RGB PNG; fails rather than overwrite when `exclusive` and the file exists.
bool write_rgb_png(const std::string& path, int width, int height, const uint8_t* rgb,
                   bool exclusive, std::string* error);

}  // namespace pc::sdl
