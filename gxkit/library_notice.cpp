#include "library_notice.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "kit_file.h"
#include "machine/machine.h"

namespace gx::detail {
namespace {

// Bytes that would drive a terminal are shown as '?'.
std::string shown(const char* text) {
  std::string out = text;
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  }
  return out;
}

// "the picture library NAME (in FOLDER)": where a relative name was looked for.
std::string library(const char* name) {
  std::string out = "the picture library " + shown(name);
  if (name[0] != '/') {
    char cwd[4096];
    out += ::getcwd(cwd, sizeof cwd) != nullptr ? " (in " + shown(cwd) + ")"
                                                : std::string(" (in the working folder)");
  }
  return out;
}

const char* code_words(int16_t code) {
  switch (code) {
    case gxERR_READ:
      return "cannot be read to its end";
    case gxERR_NOTPCX:
      return "is not a PCX picture";
    case gxERR_TYPE:
      return "has planes, bits or a size no display shows";
    case gxERR_PALETTE:
      return "has no palette marker";
    case gxERR_VERSION:
      return "is not a version-5 PCX";
    case gxERR_LIBRARY:
      return "is not a picture library";
    case gxERR_NOTFOUND:
      return "is not in the library";
    case gxERR_NOMEMORY:
      return "is too large to hold";
    default:
      return "cannot be read";
  }
}

constexpr char kGoesOn[] = "; the book goes on without the pictures it cannot show";

}  // namespace

void notice_open_failure(const char* name, int16_t code) {
  if (name == nullptr || name[0] == 0) return;
  std::string what;
  if (code == gxERR_OPEN) {
    const int e = file::last_open_error();
    what = e == ENOENT              ? "does not exist"
           : e == EISDIR            ? "is a folder"
           : e == file::kNotRegular ? "is not a regular file"
                                    : std::string("cannot be opened: ") + std::strerror(e);
  } else {
    what = code_words(code);
  }
  // Under the name the library record keeps, as later calls on it are told under.
  pc::machine().notice(std::string(name).substr(0, sizeof(GXLIB::path) - 1),
                       library(name) + " " + what + kGoesOn);
}

void notice_entry_failure(const GXLIB* lib, const char* entry, int16_t code) {
  // Only what the library's own bytes cause; a code about the program's call is its own.
  const bool about_library = code == gxERR_READ || code == gxERR_NOTPCX || code == gxERR_TYPE ||
                             code == gxERR_PALETTE || code == gxERR_VERSION ||
                             code == gxERR_LIBRARY || code == gxERR_NOTFOUND ||
                             code == gxERR_NOMEMORY;
  if (lib == nullptr || entry == nullptr || !about_library) return;
  // A library that failed to open has said so already, under the same name.
  pc::machine().notice(lib->path, library(lib->path) + ": its entry " + shown(entry) + " " +
                                      code_words(code) + kGoesOn);
}

}  // namespace gx::detail
