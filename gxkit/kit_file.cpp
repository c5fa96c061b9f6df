#include "kit_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "gxkit/gxkit.h"
#include "machine/machine.h"

namespace gx {

namespace {

struct MemoryFile {
  const uint8_t* data = nullptr;
  size_t size = 0;
};

struct Slot {
  bool used = false;
  std::FILE* host = nullptr;
  MemoryFile memory;
  long long length = 0;
  // Two windows of the host file's bytes, so that the many small reads of one picture (its
  // header, then buffer after buffer) cost one seek and one read between them, and the
  // library's directory, read between pictures, keeps a window of its own.
  struct Window {
    std::vector<uint8_t> bytes;
    uint64_t pos = 0;
  } windows[2];
  int last_used = 0;
};

// Reads up to this long go through the window, which is filled this long from where they
// start: the book's largest picture (84 KB), with the buffer read past its end, fits, so that
// showing it again reads the host file no more.
constexpr size_t kWindowBytes = 128 * 1024;

// DOS hands out handles from 5 on; the kit never holds more than a few files at once.
constexpr uint16_t kFirstHandle = 5;
constexpr int kSlots = 16;
// The open files belong to the machine: a reset closes them.
struct OpenFiles {
  Slot slots[kSlots];
  int open_error = 0;  // why the last open of a host file failed
  OpenFiles() = default;
  OpenFiles(const OpenFiles&) = delete;
  OpenFiles& operator=(const OpenFiles&) = delete;
  ~OpenFiles() {
    for (Slot& s : slots) {
      if (s.used && s.host != nullptr) std::fclose(s.host);
    }
  }
};

Slot* open_files() {
  return pc::machine().layers.get<OpenFiles>().slots;
}

std::map<std::string, MemoryFile>& memory_files() {
  static std::map<std::string, MemoryFile> files;
  return files;
}

Slot* slot(uint16_t handle) {
  if (handle < kFirstHandle || handle >= kFirstHandle + kSlots) return nullptr;
  Slot& s = open_files()[handle - kFirstHandle];
  return s.used ? &s : nullptr;
}

long read_host(std::FILE* host, uint64_t pos, void* buffer, size_t bytes) {
  if (std::fseek(host, static_cast<long>(pos), SEEK_SET) != 0) return -1;
  const size_t got = std::fread(buffer, 1, bytes, host);
  if (got < bytes && std::ferror(host)) {
    std::clearerr(host);
    return -1;
  }
  return static_cast<long>(got);
}

}  // namespace

void set_memory_file(const char* name, const uint8_t* data, size_t size) {
  if (name == nullptr) return;
  if (data == nullptr) {
    memory_files().erase(name);
  } else {
    memory_files()[name] = MemoryFile{data, size};
  }
}

namespace file {

int last_open_error() {
  return pc::machine().layers.get<OpenFiles>().open_error;
}

uint16_t open_read(const char* name) {
  if (name == nullptr || name[0] == 0) return kNoHandle;
  Slot* const slots = open_files();
  int free_slot = -1;
  for (int i = 0; i < kSlots; ++i) {
    if (!slots[i].used) {
      free_slot = i;
      break;
    }
  }
  if (free_slot < 0) return kNoHandle;
  Slot s;
  auto it = memory_files().find(name);
  if (it != memory_files().end()) {
    s.memory = it->second;
    s.length = static_cast<long long>(it->second.size);
  } else {
    // Only a regular file is read: opening a FIFO would wait for a writer for ever, and a
    // device or a folder is no library. The open itself never waits.
    const int fd = ::open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
      pc::machine().layers.get<OpenFiles>().open_error = errno;
      return kNoHandle;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      pc::machine().layers.get<OpenFiles>().open_error = S_ISDIR(st.st_mode) ? EISDIR : kNotRegular;
      ::close(fd);
      return kNoHandle;
    }
    s.host = ::fdopen(fd, "rb");
    if (s.host == nullptr) {
      pc::machine().layers.get<OpenFiles>().open_error = errno;
      ::close(fd);
      return kNoHandle;
    }
    s.length = static_cast<long long>(st.st_size);
  }
  s.used = true;
  slots[free_slot] = s;
  return static_cast<uint16_t>(kFirstHandle + free_slot);
}

bool close(uint16_t handle) {
  Slot* s = slot(handle);
  if (s == nullptr) return false;
  bool ok = true;
  if (s->host != nullptr) ok = std::fclose(s->host) == 0;
  *s = Slot{};
  return ok;
}

bool valid(uint16_t handle) {
  return slot(handle) != nullptr;
}

long read_at(uint16_t handle, uint64_t pos, void* buffer, size_t bytes) {
  Slot* s = slot(handle);
  if (s == nullptr) return -1;
  const uint64_t length = static_cast<uint64_t>(s->length);
  if (pos >= length || bytes == 0) return 0;
  const size_t n = static_cast<size_t>(std::min<uint64_t>(bytes, length - pos));
  if (s->host == nullptr) {
    std::memcpy(buffer, s->memory.data + pos, n);
    return static_cast<long>(n);
  }
  for (int i = 0; i < 2; ++i) {
    const Slot::Window& w = s->windows[i];
    if (pos >= w.pos && pos + n <= w.pos + w.bytes.size()) {
      std::memcpy(buffer, w.bytes.data() + (pos - w.pos), n);
      s->last_used = i;
      return static_cast<long>(n);
    }
  }
  if (n > kWindowBytes) return read_host(s->host, pos, buffer, n);
  s->last_used ^= 1;  // the window used longer ago is filled anew
  Slot::Window& w = s->windows[s->last_used];
  w.bytes.resize(kWindowBytes);
  const long got = read_host(s->host, pos, w.bytes.data(), kWindowBytes);
  w.bytes.resize(got < 0 ? 0 : static_cast<size_t>(got));
  w.pos = pos;
  if (got < 0) return -1;
  const size_t copied = std::min(n, w.bytes.size());
  std::memcpy(buffer, w.bytes.data(), copied);
  return static_cast<long>(copied);
}

long long size(uint16_t handle) {
  Slot* s = slot(handle);
  return s == nullptr ? -1 : s->length;
}

}  // namespace file
}  // namespace gx
