// The picture library: opening, the directory window, and looking entries up by name.
#include <cstring>

#include "gxkit/gxkit.h"
#include "gxkit/library_format.h"
#include "kit_file.h"
#include "library_notice.h"

namespace gx {

namespace {

constexpr int kEntryBytes = static_cast<int>(kLibraryEntryBytes);

uint16_t word_at(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint8_t* default_window(GXLIB* lib) {
  return lib->reserved + kDefaultWindowOffset;
}

// A window that holds nothing, or a default window claiming more than its room, would send
// the lookup past its memory; such a descriptor falls back to the default window.
void settle_window(GXLIB* lib) {
  if (lib->bptr == nullptr || lib->bmaxent == 0 ||
      (lib->bptr == default_window(lib) && lib->bmaxent > kDefaultWindowEntries)) {
    lib->bptr = default_window(lib);
    lib->bmaxent = kDefaultWindowEntries;
    lib->bbegent = 0xFFFF;
  }
}

uint16_t window_fill(const GXLIB* lib) {
  return lib->entries < lib->bmaxent ? lib->entries : lib->bmaxent;
}

int16_t load_window(GXLIB* lib, uint16_t i) {
  if (lib->ltype != 1 && lib->ltype != 2) return gxERR_LIBRARY;
  settle_window(lib);
  if (i == lib->bbegent) return gxSUCCESS;
  if (i > lib->entries) return gxERR_RANGE;
  uint32_t start = i;
  const uint32_t last_start =
      lib->entries > lib->bmaxent ? static_cast<uint32_t>(lib->entries - lib->bmaxent) : 0;
  if (start > last_start) start = last_start;
  const size_t bytes = static_cast<size_t>(window_fill(lib)) * kEntryBytes;
  const uint64_t pos = static_cast<uint64_t>(static_cast<uint32_t>(lib->lpos)) +
                       kLibraryHeaderBytes + static_cast<uint64_t>(kEntryBytes) * start;
  // A directory cut short by the end of the file is a failed read: the window never holds
  // bytes that are not in the file.
  if (file::read_at(lib->handle, pos, lib->bptr, bytes) != static_cast<long>(bytes)) {
    lib->bbegent = 0xFFFF;
    return gxERR_READ;
  }
  lib->bbegent = static_cast<uint16_t>(start);
  lib->bcurent = i;
  return gxSUCCESS;
}

char upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The 12-byte 8.3 pattern of a request: blanks pad, "*" fills the rest of its field with
// "?", characters past the 8th of the name and the 3rd of the extension are ignored.
void build_pattern(const char* name, char pattern[12]) {
  size_t s = 0;
  auto field = [&](int first, int count) {
    for (int i = first; i < first + count; ++i) {
      const char c = upper(name[s]);
      if (c == 0 || c == '.') {
        pattern[i] = ' ';
      } else if (c == '*') {
        pattern[i] = '?';
      } else {
        pattern[i] = c;
        ++s;
      }
    }
  };
  field(0, 8);
  pattern[8] = '.';
  while (name[s] != 0 && name[s] != '.') ++s;
  if (name[s] == '.') ++s;
  field(9, 3);
}

bool matches(const char pattern[12], const uint8_t* entry) {
  for (int i = 0; i < 12; ++i) {
    if (pattern[i] != '?' && static_cast<uint8_t>(pattern[i]) != entry[kEntryNameAt + i])
      return false;
  }
  return true;
}

void take_entry(const GXLIB* lib, const uint8_t* raw, GXLIBENTRY* entry) {
  std::memcpy(entry, raw, kEntryBytes);
  entry->name[12] = 0;
  entry->offset += static_cast<uint32_t>(lib->lpos);
}

// Where a library stored behind a DOS executable begins: after the program image that the
// executable's header describes.
int32_t executable_image_end(uint16_t handle) {
  uint8_t mz[6] = {};
  if (file::read_at(handle, 0, mz, sizeof mz) != sizeof mz) return 0;
  if (mz[0] != 'M' || mz[1] != 'Z') return 0;
  const uint32_t last = word_at(mz + 2);
  const uint32_t pages = word_at(mz + 4);
  if (pages == 0) return 0;
  return static_cast<int32_t>(last == 0 ? pages * 512 : (pages - 1) * 512 + last);
}

int16_t lookup(GXLIB* lib, const char* name, GXLIBENTRY* entry) {
  if (lib == nullptr || name == nullptr || entry == nullptr) return gxERR_NOTFOUND;
  if (lib->ltype != 1 && lib->ltype != 2) return gxERR_LIBRARY;
  char pattern[12];
  build_pattern(name, pattern);
  std::memcpy(lib->reserved + 2, pattern, 12);
  if (lib->entries == 0) return gxERR_NOTFOUND;
  settle_window(lib);
  if (lib->bbegent != 0) {
    const int16_t r = load_window(lib, 0);
    if (r < 0) return r;
  }
  for (uint32_t j = 0; j < lib->entries; ++j) {
    if (j < lib->bbegent || j >= static_cast<uint32_t>(lib->bbegent) + window_fill(lib)) {
      const int16_t r = load_window(lib, static_cast<uint16_t>(j));
      if (r < 0) return r;
    }
    const uint8_t* raw = lib->bptr + (j - lib->bbegent) * kEntryBytes;
    if (matches(pattern, raw)) {
      take_entry(lib, raw, entry);
      lib->reserved[0] = static_cast<uint8_t>(j);
      lib->reserved[1] = static_cast<uint8_t>(j >> 8);
      return gxSUCCESS;
    }
  }
  return gxERR_NOTFOUND;
}

}  // namespace

int16_t GXOPENLIB(int16_t kind, const char* name, GXLIB* lib, void* window, uint16_t window_bytes) {
  if (lib == nullptr) return gxERR_LIBRARY;
  if (kind < 0 || kind > 2) return gxERR_LIBRARY;
  // Nothing of an earlier library survives in the descriptor, above all not its handle.
  *lib = GXLIB{};
  if (name == nullptr) return gxERR_OPEN;
  // The record keeps the name's first 64 bytes for display; the file opened is the name
  // exactly as given, however long.
  std::strncpy(lib->path, name, sizeof lib->path - 1);
  lib->ltype = static_cast<uint8_t>(kind);
  lib->lpos = 0;
  if (window != nullptr && window_bytes / kEntryBytes > 0) {
    lib->bptr = static_cast<uint8_t*>(window);
    lib->bmaxent = static_cast<uint16_t>(window_bytes / kEntryBytes);
  } else {
    lib->bptr = default_window(lib);
    lib->bmaxent = kDefaultWindowEntries;
  }
  if (kind == 0) return gxSUCCESS;  // names are plain files, opened one at a time

  const uint16_t handle = file::open_read(name);
  if (handle == file::kNoHandle) {
    detail::notice_open_failure(name, gxERR_OPEN);
    return gxERR_OPEN;
  }
  if (kind == 2) lib->lpos = executable_image_end(handle);
  uint8_t header[kLibraryHeaderBytes];
  const long got = file::read_at(handle, static_cast<uint32_t>(lib->lpos), header, sizeof header);
  int16_t result = gxSUCCESS;
  if (got < 0 || static_cast<size_t>(got) < kLibraryHeaderBytes) {
    result = gxERR_READ;
  } else if (header[0] != kLibraryId[0] || header[1] != kLibraryId[1]) {
    result = gxERR_LIBRARY;
  }
  if (result != gxSUCCESS) {
    detail::notice_open_failure(name, result);
    file::close(handle);
    lib->ltype = 0xFF;  // unusable: every later call gives a code
    return result;
  }
  lib->handle = handle;
  lib->entries = word_at(header + kLibraryCountAt);
  lib->bbegent = lib->bcurent = 0xFFFF;
  load_window(lib, 0);
  return gxSUCCESS;
}

int16_t GXCLOSELIB(GXLIB* lib) {
  if (lib == nullptr) return gxERR_CLOSE;
  if (lib->ltype == 0 && lib->handle == file::kNoHandle) return gxSUCCESS;
  const bool ok = file::close(lib->handle);
  lib->handle = file::kNoHandle;
  lib->bbegent = 0xFFFF;
  return ok ? gxSUCCESS : gxERR_CLOSE;
}

int16_t GXOPENFILE(GXLIB* lib, const char* name, GXLIBENTRY* entry) {
  if (lib == nullptr || name == nullptr || entry == nullptr) return gxERR_NOTFOUND;
  if (lib->ltype == 0) {
    // A plain file stands for itself; its made-up entry covers the whole file.
    if (lib->handle != file::kNoHandle) file::close(lib->handle);
    lib->handle = file::open_read(name);
    if (lib->handle == file::kNoHandle) return gxERR_OPEN;
    GXLIBENTRY made;
    build_pattern(name, made.name);
    made.offset = 0;
    made.size = static_cast<uint32_t>(file::size(lib->handle));
    *entry = made;
    return static_cast<int16_t>(lib->handle);
  }
  GXLIBENTRY found;
  const int16_t r = lookup(lib, name, &found);
  if (r < 0) return r;
  if (!file::valid(lib->handle)) return gxERR_READ;
  *entry = found;
  return static_cast<int16_t>(lib->handle);
}

int16_t GXCLOSEFILE(GXLIB* lib) {
  if (lib == nullptr) return gxERR_CLOSE;
  if (lib->ltype == 0 && lib->handle != file::kNoHandle) {
    const bool ok = file::close(lib->handle);
    lib->handle = file::kNoHandle;
    return ok ? gxSUCCESS : gxERR_CLOSE;
  }
  return gxSUCCESS;
}

int16_t lib_entry(GXLIB* lib, uint16_t index, GXLIBENTRY* entry) {
  if (lib == nullptr || entry == nullptr) return gxERR_RANGE;
  if (lib->ltype != 1 && lib->ltype != 2) return gxERR_LIBRARY;
  if (index >= lib->entries) return gxERR_RANGE;
  settle_window(lib);
  if (index < lib->bbegent || index >= static_cast<uint32_t>(lib->bbegent) + window_fill(lib)) {
    const int16_t r = load_window(lib, index);
    if (r < 0) return r;
  }
  take_entry(lib, lib->bptr + (index - lib->bbegent) * kEntryBytes, entry);
  return gxSUCCESS;
}

long lib_read(GXLIB* lib, uint64_t pos, void* buffer, size_t bytes) {
  if (lib == nullptr || (lib->ltype != 1 && lib->ltype != 2)) return -1;
  return file::read_at(lib->handle, pos, buffer, bytes);
}

long long lib_file_size(const GXLIB* lib) {
  if (lib == nullptr || (lib->ltype != 1 && lib->ltype != 2)) return -1;
  return file::size(lib->handle);
}

}  // namespace gx
