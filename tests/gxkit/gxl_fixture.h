// Small PCX pictures and picture libraries for the tests, kept as parts (header, encoded
// pixels, trailer) so that a test can damage exactly the part it wants.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gxkit/gxkit.h"
#include "gxkit/library_format.h"

namespace gxtest {

using PixelFn = std::function<uint8_t(int x, int y)>;

// The plane lines and run-length encoding of a picture drawn by `pixel`, through the kit's
// PCX writer (gxkit/library_format.h).
std::vector<uint8_t> plane_lines(int w, int h, const PixelFn& pixel, int planes, int bits,
                                 int bplin);

struct Pcx {
  gx::PCXHEADER header;
  std::vector<uint8_t> data;     // the encoded pixels after the header
  std::vector<uint8_t> trailer;  // e.g. a 256-colour palette
  std::vector<uint8_t> bytes() const;
};

// A version-5 picture of `planes` x `bits`, bplin even unless given, screen size = picture
// size unless given, palette entry i = (16 i, 255 - 16 i, 8 i).
Pcx make_pcx(int w, int h, const PixelFn& pixel, int planes = 4, int bits = 1, int bplin = 0,
             bool runs_cross_lines = false);

// A library through the kit's writer; damaged on purpose through the entries' raw name,
// offset and size, and `count` in place of the number of entries.
using Entry = gx::LibraryEntry;
std::vector<uint8_t> library(const std::vector<Entry>& entries, int count = -1);

// A library file served from memory under `name` for as long as the object lives.
class MemoryLibrary {
 public:
  MemoryLibrary(std::string name, std::vector<uint8_t> bytes);
  ~MemoryLibrary();
  MemoryLibrary(const MemoryLibrary&) = delete;
  MemoryLibrary& operator=(const MemoryLibrary&) = delete;
  const char* name() const { return name_.c_str(); }
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  std::string name_;
  std::vector<uint8_t> bytes_;
};

// A pattern with every colour, edges that cross byte boundaries and long flat stretches.
uint8_t test_pattern(int x, int y);

}  // namespace gxtest
