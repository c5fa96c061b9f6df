// PrintScreen: the screen as shown, saved as a PNG in the user's pictures folder.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace pc::sdl {

// The folder screenshots go to: $XDG_PICTURES_DIR, else the XDG_PICTURES_DIR line of the
// user-dirs file (its text in `user_dirs`, "$HOME" expanded), else ~/Pictures; then
// "tessellon" inside it.
std::string screenshot_dir(const char* env_pictures, const char* home,
                           const std::string& user_dirs);

// The file name for a screenshot taken at local time `t`, the `n`th of that second (0: none
// before it): tessellon-YYYYMMDD-HHMMSS.png, then tessellon-YYYYMMDD-HHMMSS-1.png, ...
std::string screenshot_name(const std::tm& t, int n);

// Writes `rgb` (width x height, 3 bytes a pixel, row by row) as a PNG under a new name in
// the screenshot folder, which is made if missing. The path written goes to *path.
bool save_screenshot(int width, int height, const uint8_t* rgb, std::string* path,
                     std::string* error);

// Writes an 8-bit RGB PNG; fails rather than overwrite when `exclusive` and the file exists.
bool write_rgb_png(const std::string& path, int width, int height, const uint8_t* rgb,
                   bool exclusive, std::string* error);

}  // namespace pc::sdl
