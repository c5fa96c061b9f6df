// The bytes of the picture library and of its 16-colour PCX pictures, and the one writer of
// each: gxl, the tests and the benchmarks make their files here, so what they write is what
// the kit reads. The writers take options that store damaged values on purpose, for tests.
//
// Library file, numbers little-endian:
//   0 id 0x01 0xCA | 94 entry count (16 bits) | 128 + 26 i: directory entry i (GXLIBENTRY)
//   | then the entries' bytes, each where its directory entry says
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gxkit/gxkit.h"

namespace gx {

constexpr uint8_t kLibraryId[2] = {0x01, 0xCA};
constexpr size_t kLibraryHeaderBytes = 128;
constexpr size_t kLibraryCountAt = 94;
constexpr size_t kLibraryEntryBytes = sizeof(GXLIBENTRY);
constexpr size_t kEntryNameAt = 1;  // within a directory entry
constexpr size_t kEntryNameBytes = 12;
constexpr uint32_t kLibraryMaxEntries = 0xFFFF;
// Offsets and sizes are 32-bit: no library is larger.
constexpr uint64_t kLibraryMaxBytes = 0xFFFFFFFFull;

constexpr size_t directory_end(size_t entries) {
  return kLibraryHeaderBytes + kLibraryEntryBytes * entries;
}

// The stored 8.3 name of a file's base name, "greek.PCX" -> "GREEK   .PCX", or empty when
// it does not fit 8.3 or holds a character a lookup could never match.
std::string entry_name(std::string_view path);

struct LibraryEntry {
  std::string name = {};  // as a file name ("greek.pcx"); stored in its 8.3 form
  std::vector<uint8_t> data = {};
  uint16_t date = 0;  // DOS stamps, as GXLIBENTRY lays them out
  uint16_t time = 0;
  // Damage on purpose: stored in place of the true values.
  std::optional<std::string> raw_name = {};  // 12 bytes stored as they stand
  std::optional<uint32_t> offset = {};
  std::optional<uint32_t> size = {};
};

struct LibraryOptions {
  std::optional<uint16_t> count = {};  // stored in place of the number of entries
};

// The library's header and directory for entries of these sizes, each entry's data placed
// right after the one before it; the entries' own bytes are not read. Empty when the
// library would exceed kLibraryMaxEntries or kLibraryMaxBytes.
std::vector<uint8_t> library_head(const std::vector<LibraryEntry>& entries,
                                  const std::vector<uint64_t>& sizes,
                                  const LibraryOptions& options = {});
// The whole library file: header, directory, then every entry's data in order.
std::vector<uint8_t> pack_library(const std::vector<LibraryEntry>& entries,
                                  const LibraryOptions& options = {});

// ---- 16-colour PCX pictures ---------------------------------------------------------------

// How a picture is laid out in its file. The default is the library's own form: version 5,
// four planes of one bit, even plane lines, runs that end with each plane line.
struct PcxLayout {
  int planes = 4;
  int bits = 1;
  int bplin = 0;         // bytes per plane line; 0: the least even number that holds a line
  int screen_width = 0;  // the screen the header names; 0: the picture's own size
  int screen_height = 0;
  bool runs_cross_lines = false;  // damage on purpose: runs go on into the next plane line
};

// The plane lines before encoding: each row holds `planes` lines of `bplin` bytes, plane 0
// first, padding bits 0. `pixels` holds width x height values, row by row.
std::vector<uint8_t> pcx_plane_lines(int width, int height, const uint8_t* pixels, int planes,
                                     int bits, int bplin);
// PCX run-length encoding; `line_bytes` > 0 ends every run at a multiple of it, as every
// reader expects, 0 lets runs go on across lines.
std::vector<uint8_t> pcx_runs(const std::vector<uint8_t>& raw, size_t line_bytes);
PCXHEADER pcx_header(int width, int height, const uint8_t palette[48], const PcxLayout& layout);
// Header and encoded pixels; `palette` is 16 x red, green, blue.
std::vector<uint8_t> encode_pcx(int width, int height, const uint8_t* pixels,
                                const uint8_t palette[48], const PcxLayout& layout = {});

}  // namespace gx
