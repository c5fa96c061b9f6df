/*
 * Claims a run's input files and loads its key script; a failure comes back as false with a
 * message in *error. The two jobs share no state: claims live in the RunInputs object, while the
 * script's text goes to the caller. The script is opened first and judged by fstat on the open
 * descriptor, so the type and size checked are those of the very file read.
 */
#include "file_checks.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "output/message_text.h"

namespace pc {
namespace {

const char* kind_words(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

}  // namespace

// Stops at the first path refused; claims taken before it stay held by this object.
bool RunInputs::claim(const std::vector<std::string>& paths, int base, std::string* error) {
  for (const std::string& path : paths) {
    auto claim = std::make_unique<FileClaim>();
    if (!claim->take_input(path, base, error)) return false;
    claims_.push_back(std::move(claim));
  }
  return true;
}

bool read_key_file(const std::string& path, std::string* text, std::string* error) {
  const std::string shown = path == "-" ? "from standard input" : escaped(path);
  const auto fail = [&](const std::string& why) {
    *error = "cannot read the key script " + shown + ": " + why;
    return false;
  };
  int fd = 0;
  if (path != "-") {
    // Non-blocking, so that opening a FIFO returns at once and is refused below.
    fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return fail(std::strerror(errno));
  }
  struct Closer {
    int fd;
    ~Closer() {
      // Descriptor 0 stands for standard input here and is left open.
      if (fd != 0) ::close(fd);
    }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail(std::strerror(errno));
  if (path != "-" && !S_ISREG(st.st_mode)) {
    return fail(std::string("it is ") + kind_words(st.st_mode) +
                "; give a file, or - for "
                "standard input");
  }
  // Reached with a folder only for "-", when standard input is redirected from one.
  if (S_ISDIR(st.st_mode)) return fail("it is a folder");
  const std::string too_large =
      "larger than " + std::to_string(kMaxKeyScriptBytes >> 20) + " MiB; refused";
  if (S_ISREG(st.st_mode)) {
    if (static_cast<uint64_t>(st.st_size) > kMaxKeyScriptBytes) return fail(too_large);
    if (path != "-") ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  }
  text->clear();
  text->reserve(S_ISREG(st.st_mode) ? static_cast<size_t>(st.st_size) : 0);
  char chunk[65536];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return fail(std::strerror(errno));
    if (n == 0) break;
    // A pipe has no size to check beforehand and a file can grow while being read, so the bound is
    // tested before each append; exactly 64 MiB still passes.
    if (text->size() + static_cast<size_t>(n) > kMaxKeyScriptBytes) {
      text->clear();
      text->shrink_to_fit();
      return fail(too_large);
    }
    text->append(chunk, static_cast<size_t>(n));
  }
  return true;
}

}  // namespace pc
