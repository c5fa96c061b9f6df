// The library writer: header, directory and data, laid out as the kit's reader expects.
#include <cctype>
#include <cstring>

#include "gxkit/library_format.h"

namespace gx {
namespace {

// Builds a library image in memory with its numbers stored low byte first. pack_library collects
// the data sizes, library_head turns them into header and directory, and the data is appended in
// the same entry order, which is what makes the computed offsets right. Refusal travels as an
// empty result: entry_name returns an empty string, library_head then fails its length test and
// returns no bytes, and pack_library passes that on.
void put16(uint8_t* at, uint32_t v) {
  at[0] = static_cast<uint8_t>(v);
  at[1] = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t* at, uint32_t v) {
  put16(at, v & 0xFFFF);
  put16(at + 2, v >> 16);
}

}  // namespace

// The base name splits at its first dot, so "art/cat.pcx" becomes CAT, five spaces, then .PCX. A
// second dot falls into the extension and is refused.
std::string entry_name(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  const std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = base.find('.');
  const std::string_view stem = base.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? "" : base.substr(dot + 1);
  if (stem.empty() || stem.size() > 8 || ext.size() > 3) return "";
  std::string out(kEntryNameBytes, ' ');
  out[8] = '.';
  std::memcpy(out.data(), stem.data(), stem.size());
  std::memcpy(out.data() + 9, ext.data(), ext.size());
  for (size_t i = 0; i < out.size(); ++i) {
    // toupper is undefined for negative values, which a plain char above 0x7F may be.
    const unsigned char u = static_cast<unsigned char>(out[i]);
    // A lookup turns '*' into '?' and stops a field at '.', so neither can be matched; a
    // space inside a name could not be told from the padding, in a listing or a lookup.
    const bool padding = (i < 8 && i >= stem.size()) || (i > 8 && i - 9 >= ext.size());
    if (u < 0x20 || u > 0x7E || u == '*' || u == '?' || (u == '.' && i != 8) ||
        (u == ' ' && !padding)) {
      return "";
    }
    out[i] = static_cast<char>(std::toupper(u));
  }
  return out;
}

std::vector<uint8_t> library_head(const std::vector<LibraryEntry>& entries,
                                  const std::vector<uint64_t>& sizes,
                                  const LibraryOptions& options) {
  const size_t n = entries.size();
  if (n > kLibraryMaxEntries || sizes.size() != n) return {};
  std::vector<uint8_t> out(directory_end(n), 0);
  out[0] = kLibraryId[0];
  out[1] = kLibraryId[1];
  put16(out.data() + kLibraryCountAt, options.count.value_or(static_cast<uint16_t>(n)));
  // Data starts right after the directory: with sizes 100 and 50, the second entry's offset is
  // this start plus 100.
  uint64_t at = out.size();
  for (size_t i = 0; i < n; ++i) {
    const LibraryEntry& e = entries[i];
    const std::string name = e.raw_name ? *e.raw_name : entry_name(e.name);
    if (name.size() != kEntryNameBytes || at + sizes[i] > kLibraryMaxBytes) return {};
    GXLIBENTRY record;
    std::memcpy(record.name, name.data(), kEntryNameBytes);
    uint8_t* d = out.data() + directory_end(i);
    std::memcpy(d, &record, kLibraryEntryBytes);
    // An override changes only the record; `at` still advances by the real size, so later entries
    // keep their true offsets.
    put32(d + offsetof(GXLIBENTRY, offset), e.offset.value_or(static_cast<uint32_t>(at)));
    put32(d + offsetof(GXLIBENTRY, size), e.size.value_or(static_cast<uint32_t>(sizes[i])));
    put16(d + offsetof(GXLIBENTRY, date), e.date);
    put16(d + offsetof(GXLIBENTRY, time), e.time);
    at += sizes[i];
  }
  return out;
}

std::vector<uint8_t> pack_library(const std::vector<LibraryEntry>& entries,
                                  const LibraryOptions& options) {
  std::vector<uint64_t> sizes;
  for (const LibraryEntry& e : entries) sizes.push_back(e.data.size());
  std::vector<uint8_t> out = library_head(entries, sizes, options);
  // Even an empty entry list yields a header, so no bytes here means failure.
  if (out.empty()) return out;
  for (const LibraryEntry& e : entries) out.insert(out.end(), e.data.begin(), e.data.end());
  return out;
}

}  // namespace gx
