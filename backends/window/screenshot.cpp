/*
 * Finds the folder that captures go to and writes a screenshot there as two PNG files sharing one
 * stem. The folder comes from the environment, the text of the user-dirs file or a fallback under
 * home, resolved by functions that take these as arguments, so only user_dirs_text and
 * save_screenshot read the environment. save_screenshot then tries numbered names for one moment,
 * writes the RGB picture through libpng and the indexed one through write_indexed_png, and leaves
 * neither name set unless both succeed.
 */
#include "screenshot.h"

#include "output/png_snapshot.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace pc::sdl {

namespace {

// The value of `key` in a user-dirs file, or "" when it has none.
std::string user_dirs_value(const std::string& text, const std::string& key_name,
                            const std::string& home) {
  std::istringstream in(text);
  std::string line;
  std::string found;
  while (std::getline(in, line)) {
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    // The "=" is part of the match, so a longer variable name that begins with the same letters is
    // not taken for this one.
    const std::string key = key_name + "=";
    if (line.compare(start, key.size(), key) != 0) continue;
    // Trailing carriage returns and spaces go first, or the closing quote would not be the last
    // character and the quotes would stay. With home /home/u, "$HOME/Pics" in quotes becomes
    // /home/u/Pics.
    std::string value = line.substr(start + key.size());
    while (!value.empty() && (value.back() == '\r' || value.back() == ' ')) value.pop_back();
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
    found = value;  // the last line wins, as the shell that sources the file would have it
  }
  return found;
}

std::string read_file(const std::string& path) {
  // A file that cannot be opened yields no characters, so the result is "" and the caller falls
  // through to its default.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::string user_dir(const char* key, const char* env_value, const char* home,
                     const std::string& user_dirs, const char* fallback) {
  const std::string home_dir = home != nullptr ? home : "";
  std::string dir = env_value != nullptr ? env_value : "";
  // An empty variable counts as unset, here and for an empty value in the file.
  if (dir.empty()) dir = user_dirs_value(user_dirs, key, home_dir);
  if (dir.empty()) dir = home_dir + "/" + fallback;
  return dir;
}

std::string user_dirs_text() {
  const char* home = std::getenv("HOME");
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string config_dir = config != nullptr && *config != '\0'
                                     ? std::string(config)
                                     : std::string(home != nullptr ? home : "") + "/.config";
  return read_file(config_dir + "/user-dirs.dirs");
}

std::string screenshot_dir(const char* env_pictures, const char* home,
                           const std::string& user_dirs) {
  return user_dir("XDG_PICTURES_DIR", env_pictures, home, user_dirs, "Pictures") + "/tessellon";
}

std::string stamped_name(const std::tm& t, int n, const char* extension) {
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &t);
  std::string name = std::string("tessellon-") + stamp;
  // The first name of a second has no suffix; n = 2 gives "-2" before the extension.
  if (n > 0) name += "-" + std::to_string(n);
  return name + extension;
}

bool write_rgb_png(const std::string& path, int width, int height, const uint8_t* rgb,
                   bool exclusive, std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), exclusive ? "wbx" : "wb");
  if (file == nullptr) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    std::fclose(file);
    *error = "out of memory";
    return false;
  }
  std::vector<png_const_bytep> rows(static_cast<size_t>(height));
  // Rows are packed at 3 bytes a pixel with no padding; size_t{3} keeps the product out of int
  // range limits.
  for (int y = 0; y < height; ++y) rows[static_cast<size_t>(y)] = rgb + size_t{3} * width * y;
  volatile bool ok = false;  // set after setjmp, read after a possible longjmp
  // libpng reports an error by jumping back here with a non-zero value, which skips to the cleanup
  // with ok still false. The rows vector is built before this point, so the jump bypasses no
  // destructor.
  if (setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may reach the disk only at the close, so a full disk can first show here.
  if (std::fclose(file) != 0) ok = false;
  if (!ok) {
    *error = path + ": cannot write the picture";
    std::remove(path.c_str());
  }
  return ok;
}

bool save_screenshot(const Screenshot& shot, std::string* native, std::string* shown,
                     std::string* error) {
  const std::string dir =
      screenshot_dir(std::getenv("XDG_PICTURES_DIR"), std::getenv("HOME"), user_dirs_text());
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    *error = dir + ": " + ec.message();
    return false;
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // The time is taken once, so later tries differ only in their number.
  localtime_r(&now, &local);
  for (int n = 0; n < 1000; ++n) {
    const std::string name = stamped_name(local, n, ".png");
    const std::string stem = dir + "/" + name.substr(0, name.size() - 4);
    const std::string as_shown = stem + "-4x3.png";
    // The 4:3 file is made exclusively first: it claims the name for both.
    if (std::filesystem::exists(stem + ".png", ec)) continue;
    if (!write_rgb_png(as_shown, shot.shown_width, shot.shown_height, shot.rgb.data(), true,
                       error)) {
      if (errno == EEXIST) continue;
      return false;
    }
    if (!write_indexed_png(stem + ".png", shot.width, shot.height, shot.indices.data(),
                           shot.palette, error)) {
      // The pair is kept whole: without the native file, the 4:3 one is removed and its name
      // freed.
      std::remove(as_shown.c_str());
      return false;
    }
    *native = stem + ".png";
    *shown = as_shown;
    return true;
  }
  *error = dir + ": no free screenshot name";
  return false;
}

}  // namespace pc::sdl
