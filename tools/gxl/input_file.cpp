/*
 * Opens a path once and makes its checks on the open descriptor rather than on the name, so the
 * file tested is the file read. read_input builds on open_input, copying the stream in 64 KB
 * chunks and closing it on both outcomes.
 */
#include "tools/gxl/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace gxl {

std::FILE* open_input(const std::string& path, std::string* error) {
  // Non-blocking, so that opening a FIFO returns at once and the check below refuses it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    *error = std::string("cannot open: ") + std::strerror(errno);
    return nullptr;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *error = S_ISDIR(st.st_mode) ? "is a folder" : "not a regular file";
    ::close(fd);
    return nullptr;
  }
  // fdopen takes over the descriptor only when it succeeds; from then on fclose on the stream
  // closes it, otherwise it is closed here.
  std::FILE* f = ::fdopen(fd, "rb");
  if (f == nullptr) {
    *error = std::string("cannot open: ") + std::strerror(errno);
    ::close(fd);
  }
  return f;
}

bool read_input(const std::string& path, uint64_t limit, std::vector<uint8_t>* out,
                std::string* error) {
  std::FILE* f = open_input(path, error);
  if (f == nullptr) return false;
  out->clear();
  uint8_t chunk[65536];
  size_t n = 0;
  bool ok = true;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
    // Tested before the chunk is added, so out never grows past limit; exactly limit bytes are
    // accepted.
    if (out->size() + n > limit) {
      *error = "larger than the " + std::to_string(limit) + " bytes there is room for";
      ok = false;
      break;
    }
    out->insert(out->end(), chunk, chunk + n);
  }
  if (ok && std::ferror(f)) {
    *error = std::string("cannot be read: ") + std::strerror(errno);
    ok = false;
  }
  std::fclose(f);
  return ok;
}

}  // namespace gxl
