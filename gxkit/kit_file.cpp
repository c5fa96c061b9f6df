#include "kit_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "gxkit/gxkit.h"
#include "machine/machine.h"

namespace gx {

namespace {

struct MemoryFile {
  const uint8_t* data = nullptr;
  size_t size = 0;
  const ArrivingFile* arriving = nullptr;  // bytes still coming in: data and size are its
};


struct Slot {
  bool used = false;
  int fd = -1;  // the host file; -1 for a memory file
  MemoryFile memory;
  long long length = 0;
  // Two windows of the host file's bytes, so that the many small reads of one picture (its
  // header, the starts of its lines of runs) cost one read between them, and the library's
  // directory, read between pictures, keeps a window of its own.
  struct Window {
    std::unique_ptr<uint8_t[]> bytes;  // kWindowBytes, made at the first fill
    size_t size = 0;
    uint64_t pos = 0;
  } windows[2];
  int last_used = 0;
};

// Reads shorter than this (a directory, a picture's header) go through a window, which is
// filled this long from where they start; longer ones (the kit's picture buffer) go straight
// to the caller's memory. The book opens its library afresh for every picture, so windows
// large enough to keep a whole picture for showing it again would only be filled, paged in
// and copied out once, which costs its start a fifth of a millisecond.
constexpr size_t kWindowBytes = 8 * 1024;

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
      if (s.used && s.fd >= 0) ::close(s.fd);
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

// Up to `bytes` bytes at `pos`: fewer only at the end of the file; -1 when a read fails.
long read_host(int fd, uint64_t pos, void* buffer, size_t bytes) {
  auto* out = static_cast<uint8_t*>(buffer);
  size_t got = 0;
  while (got < bytes) {
    const ssize_t n = ::pread(fd, out + got, bytes - got, static_cast<off_t>(pos + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  return static_cast<long>(got);
}

// For a file still arriving: waits until it holds the bytes up to `end`, or all it will ever
// hold, and takes its bytes so far as the slot's.
void catch_up(Slot* s, uint64_t end) {
  const ArrivingFile* a = s->memory.arriving;
  if (a == nullptr) return;
  while (!a->complete && a->size < end && a->wait != nullptr) a->wait();
  s->memory.data = a->data;
  s->length = static_cast<long long>(a->size);
}

}  // namespace

void set_memory_file(const char* name, const uint8_t* data, size_t size) {
  if (name == nullptr) return;
  if (data == nullptr) {
    memory_files().erase(name);
  } else {
    memory_files()[name] = MemoryFile{data, size, nullptr};
  }
}

void set_arriving_file(const char* name, const ArrivingFile* file) {
  if (name == nullptr) return;
  if (file == nullptr) {
    memory_files().erase(name);
  } else {
    memory_files()[name] = MemoryFile{nullptr, 0, file};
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
    s.fd = fd;
    s.length = static_cast<long long>(st.st_size);
  }
  s.used = true;
  slots[free_slot] = std::move(s);
  return static_cast<uint16_t>(kFirstHandle + free_slot);
}

bool close(uint16_t handle) {
  Slot* s = slot(handle);
  if (s == nullptr) return false;
  bool ok = true;
  if (s->fd >= 0) ok = ::close(s->fd) == 0;
  *s = Slot{};
  return ok;
}

bool valid(uint16_t handle) {
  return slot(handle) != nullptr;
}

long read_at(uint16_t handle, uint64_t pos, void* buffer, size_t bytes) {
  Slot* s = slot(handle);
  if (s == nullptr) return -1;
  catch_up(s, pos + bytes);
  const uint64_t length = static_cast<uint64_t>(s->length);
  if (pos >= length || bytes == 0) return 0;
  const size_t n = static_cast<size_t>(std::min<uint64_t>(bytes, length - pos));
  if (s->fd < 0) {
    std::memcpy(buffer, s->memory.data + pos, n);
    return static_cast<long>(n);
  }
  for (int i = 0; i < 2; ++i) {
    const Slot::Window& w = s->windows[i];
    if (pos >= w.pos && pos + n <= w.pos + w.size) {
      std::memcpy(buffer, w.bytes.get() + (pos - w.pos), n);
      s->last_used = i;
      return static_cast<long>(n);
    }
  }
  if (n >= kWindowBytes) return read_host(s->fd, pos, buffer, n);
  s->last_used ^= 1;  // the window used longer ago is filled anew
  Slot::Window& w = s->windows[s->last_used];
  if (w.bytes == nullptr) w.bytes.reset(new uint8_t[kWindowBytes]);
  const long got = read_host(s->fd, pos, w.bytes.get(), kWindowBytes);
  w.size = got < 0 ? 0 : static_cast<size_t>(got);
  w.pos = pos;
  if (got < 0) return -1;
  const size_t copied = std::min(n, w.size);
  std::memcpy(buffer, w.bytes.get(), copied);
  return static_cast<long>(copied);
}

long long size(uint16_t handle) {
  Slot* s = slot(handle);
  if (s == nullptr) return -1;
  catch_up(s, UINT64_MAX);
  return s->length;
}

}  // namespace file
}  // namespace gx
