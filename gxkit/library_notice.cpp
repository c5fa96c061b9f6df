#include "library_notice.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "kit_file.h"
#include "machine/machine.h"

namespace gx::detail {
namespace {

// Bytes that would drive a terminal, C1 controls among them, and bytes that are not UTF-8
// are shown as \xNN, as the host shows them; the kit cannot see the host's own escaping.
std::string shown(const std::string& text) {
  std::string out;
  size_t i = 0;
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  while (i < text.size()) {
    const uint8_t lead = byte(i);
    size_t n = lead >= 0x20 && lead < 0x7F    ? 1
               : lead >= 0xC2 && lead <= 0xDF ? 2
               : lead >= 0xE0 && lead <= 0xEF ? 3
               : lead >= 0xF0 && lead <= 0xF4 ? 4
                                              : 0;
    uint32_t code = n == 2 ? lead & 0x1F : n == 3 ? lead & 0x0F : lead & 0x07;
    for (size_t k = 1; n > 1 && k < n; ++k) {
      if (i + k >= text.size() || (byte(i + k) & 0xC0) != 0x80) {
        n = 0;
        break;
      }
      code = code << 6 | (byte(i + k) & 0x3F);
    }
    const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (n > 1 && (code < least[n] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF ||
                  code <= 0x9F)) {
      n = 0;
    }
    if (n == 0) {
      static const char kHex[] = "0123456789ABCDEF";
      out += "\\x";
      out += kHex[lead >> 4];
      out += kHex[lead & 15];
      ++i;
    } else {
      out.append(text, i, n);
      i += n;
    }
  }
  return out;
}

// The working folder, or, when it lies deeper than a path may be long, its last components
// found by walking up from it.
std::string working_folder() {
  char cwd[4096];
  if (::getcwd(cwd, sizeof cwd) != nullptr) return cwd;
  std::string tail;
  int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  while (fd >= 0 && tail.size() < 200) {
    struct stat here {};
    const int up = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool known = ::fstat(fd, &here) == 0;
    ::close(fd);
    fd = up;
    if (up < 0 || !known) break;
    const int listing = ::dup(up);
    DIR* d = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (d == nullptr) {
      if (listing >= 0) ::close(listing);
      break;
    }
    std::string name;
    while (const dirent* e = ::readdir(d)) {
      struct stat entry {};
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0 &&
          ::fstatat(up, e->d_name, &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
          entry.st_dev == here.st_dev && entry.st_ino == here.st_ino) {
        name = e->d_name;
        break;
      }
    }
    ::closedir(d);
    if (name.empty()) break;
    tail = "/" + name + tail;
  }
  if (fd >= 0) ::close(fd);
  return tail.empty() ? "the working folder" : "..." + tail;
}

// "the picture library NAME (in FOLDER)": where a relative name was looked for.
std::string library(const char* name) {
  std::string out = "the picture library " + shown(name);
  if (name[0] != '/') out += " (in " + shown(working_folder()) + ")";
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
