// Small PCX pictures and picture libraries written by the tests, byte by byte, so that the
// damaged ones can be damaged exactly where a test wants it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gxkit/gxkit.h"

namespace gxtest {

using PixelFn = std::function<uint8_t(int x, int y)>;

// Plane lines of a picture as the file stores them before encoding: each row holds `planes`
// lines of `bplin` bytes (padding bytes 0).
std::vector<uint8_t> plane_lines(int w, int h, const PixelFn& pixel, int planes, int bits,
                                 int bplin);

// Run-length encoding. `line_bytes` > 0 ends every run at a multiple of it; 0 lets runs run
// on across plane lines and rows.
std::vector<uint8_t> rle(const std::vector<uint8_t>& raw, size_t line_bytes);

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

struct Entry {
  Entry() = default;
  Entry(std::string n, std::vector<uint8_t> d) : name(std::move(n)), data(std::move(d)) {}
  std::string name;  // as a file name: "greek.pcx"; stored in 8.3 upper case
  std::vector<uint8_t> data;
  int64_t offset = -1;   // -1: where the data is put
  int64_t size = -1;     // -1: the data's size
  std::string raw_name;  // 12 bytes stored as they stand, when not empty
};

// A library: header, directory, data in order. `count` overrides the entry count.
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
