// gxl: lists, extracts, verifies and packs the book's picture library, and turns PNG
// pictures into the 16-colour PCX files the library holds. It reads libraries through the
// kit itself, so it finds and decodes entries exactly as the program does.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "gxkit/gxkit.h"
#include "tools/gxl/pcx_write.h"
#include "tools/gxl/png_io.h"

namespace {

// Exit statuses shared by the whole tool. Each cmd_ function checks its own argument count and
// returns one of these, and main hands that value back unchanged, so a script can tell a bad call
// (2) from bad data or failed file access (1).
constexpr int kOk = 0;
constexpr int kFault = 1;
constexpr int kUsage = 2;

const char kHelp[] =
    "usage: gxl COMMAND ...\n"
    "  gxl list LIB                 the entries: name, place, picture size, planes x bits,\n"
    "                               the display type the kit derives\n"
    "  gxl extract LIB NAME OUT     the entry's bytes into OUT; an OUT ending in .png gets\n"
    "                               the decoded picture as an indexed PNG\n"
    "  gxl verify LIB               checks every entry; one line per fault, exit 1 if any\n"
    "  gxl pack OUT FILE...         PCX files into a library, in the order given, each under\n"
    "                               its base name (8.3); stamps from SOURCE_DATE_EPOCH or a\n"
    "                               fixed date, so the output depends on the inputs only\n"
    "  gxl pcx [--screen WxH] IN.png OUT.pcx\n"
    "                               a PNG of at most 16 colours into a 16-colour PCX\n"
    "                               (version 5, 4 planes, run-length); --screen sets the\n"
    "                               screen size recorded in the header (default: the picture's)\n"
    "  gxl --help                   this text\n"
    "Names are looked up as the program does it: case does not matter, 8.3 form.\n";

// Returns the status as well as printing, so a caller can leave with a single return statement.
// Messages go to stderr, which keeps stdout for listings and verify reports.
int usage(const char* message) {
  std::fprintf(stderr, "gxl: %s (gxl --help for usage)\n", message);
  return kUsage;
}

int fault(const std::string& message) {
  std::fprintf(stderr, "gxl: %s\n", message.c_str());
  return kFault;
}

std::string code_text(int16_t code) {
  switch (code) {
    case gx::gxERR_OPEN:
      return "cannot be opened";
    case gx::gxERR_READ:
      return "read fails or the file ends early";
    case gx::gxERR_NOTPCX:
      return "not a PCX picture";
    case gx::gxERR_TYPE:
      return "no display type fits its planes, bits or size";
    case gx::gxERR_PALETTE:
      return "palette marker missing";
    case gx::gxERR_VERSION:
      return "PCX version is not 5";
    case gx::gxERR_LIBRARY:
      return "not a picture library";
    case gx::gxERR_NOTFOUND:
      return "no such entry";
    case gx::gxERR_NOMEMORY:
      return "picture too large";
    case gx::gxERR_RANGE:
      return "directory index past the end";
    default:
      return "fails";
  }
}

// The number stays in the text because several codes can share the wording "fails" from the
// default case above.
std::string with_code(int16_t code) {
  return code_text(code) + " (" + std::to_string(code) + ")";
}

// An empty file counts as success and leaves out empty. On a read error out may hold the part read
// so far, so callers must look at the result before using the bytes.
bool read_file(const std::string& path, std::vector<uint8_t>* out) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  out->clear();
  uint8_t chunk[65536];
  size_t n = 0;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out->insert(out->end(), chunk, chunk + n);
  // fread returns 0 both at the end of the file and on an error; only ferror tells them apart, and
  // it has to be asked before the stream is closed.
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose stands first so that it runs even after a short write. Its result matters because
  // buffered bytes may only reach the disk at this point, so a full disk can show up here and not
  // in fwrite.
  return std::fclose(f) == 0 && ok;
}

bool ends_with_png(const std::string& s) {
  if (s.size() < 4) return false;
  std::string tail = s.substr(s.size() - 4);
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // plain char above 0x7F can have.
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".png";
}

// Turns the fixed 12-character directory name into readable form: positions 0 to 7 are the stem, 8
// is skipped as the dot's place, 9 to 11 are the extension. "CAT     .PCX" becomes "CAT.PCX", and
// an empty extension drops the dot. Unprintable characters become '?', so a damaged name cannot
// upset the terminal. The result is for display; lookups use the raw 12 characters.
std::string shown_name(const gx::GXLIBENTRY& e) {
  std::string base, ext;
  for (int i = 0; i < 8; ++i) {
    if (e.name[i] != ' ') base += e.name[i];
  }
  for (int i = 9; i < 12; ++i) {
    if (e.name[i] != ' ') ext += e.name[i];
  }
  std::string out = ext.empty() ? base : base + "." + ext;
  for (char& c : out) {
    if (!std::isprint(static_cast<unsigned char>(c))) c = '?';
  }
  return out;
}

// Gives "-" for a number the kit has no display type for. Trailing spaces in the kit's name are
// trimmed.
std::string type_name(int16_t t) {
  const gx::DisplayType* d = gx::display_type(t);
  if (d == nullptr) return "-";
  std::string name = d->name;
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return std::to_string(t) + " " + name;
}

// An open library for the tool; closed on every way out.
struct Library {
  gx::GXLIB lib;
  // Stays -1 when the size cannot be determined; the bounds checks in extract and verify then
  // refuse every entry.
  long long file_size = -1;
  uint8_t buffer[24576] = {};
  ~Library() { gx::GXCLOSELIB(&lib); }
};

// Hands the kit the buffer inside l, measures the file through stdio, then opens the library. The
// size is taken here because extract and verify need it to check directory offsets. A negative
// result means failure.
int16_t open_library(const std::string& path, Library* l) {
  if (path.size() > 64) return gx::gxERR_OPEN;
  gx::GXSETBUFFER(l->buffer, sizeof l->buffer);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f != nullptr) {
    if (std::fseek(f, 0, SEEK_END) == 0) l->file_size = std::ftell(f);
    std::fclose(f);
  }
  return gx::GXOPENLIB(1, path.c_str(), &l->lib, nullptr, 0);
}

// ---- list ---------------------------------------------------------------------------------

int cmd_list(const std::vector<std::string>& args) {
  if (args.size() != 1) return usage("list takes LIB");
  Library l;
  const int16_t r = open_library(args[0], &l);
  if (r < 0) return fault(args[0] + ": " + with_code(r));
  std::printf("%5s  %-12s %10s %10s  %-11s %-6s %s\n", "index", "name", "offset", "size", "picture",
              "planes", "display type");
  int faults = 0;
  for (uint32_t i = 0; i < l.lib.entries; ++i) {
    gx::GXLIBENTRY e;
    const int16_t er = gx::lib_entry(&l.lib, static_cast<uint16_t>(i), &e);
    if (er < 0) {
      std::fprintf(stderr, "gxl: %s: directory entry %u unreadable: %s\n", args[0].c_str(), i,
                   with_code(er).c_str());
      ++faults;
      // One unreadable directory entry ends the listing and makes the exit status 1, whereas an
      // entry with a bad picture header below still gets a row and the loop goes on.
      break;
    }
    gx::PCXHEADER h;
    const int16_t hr = gx::pcx_entry_header(&l.lib, e, &h);
    if (hr < 0) {
      std::printf("%5u  %-12s %10u %10u  %s\n", i, shown_name(e).c_str(), e.offset, e.size,
                  with_code(hr).c_str());
      continue;
    }
    // The corner coordinates are inclusive, hence the + 1: x1 = 0 and x2 = 639 give a width of
    // 640.
    const std::string size =
        std::to_string(int(h.x2) - int(h.x1) + 1) + "x" + std::to_string(int(h.y2) - int(h.y1) + 1);
    const std::string planes = std::to_string(h.nplanes) + "x" + std::to_string(h.bitpx);
    // The type the program's loading would pick: the header's own, or the adapter's best.
    gx::GXHEADER vh;
    // Decodes the whole picture just to learn which type the kit settles on; -1 leaves the choice
    // to the kit. The image is released below only when t is not negative, since a failed call
    // leaves none to free.
    const int16_t t = gx::pcx_entry_image(0, &l.lib, e, &vh, -1);
    std::string type = t >= 0 ? type_name(t) : with_code(t);
    if (t >= 0) {
      gx::PCXFREEIMAGE(&vh);
      // The type derived from the header alone can differ from the one the load chose. The note
      // marks pictures that were placed in a type not matching their own size.
      if (gx::derive_display_type(h) != t) type += " (no type of its own size)";
    }
    std::printf("%5u  %-12s %10u %10u  %-11s %-6s %s\n", i, shown_name(e).c_str(), e.offset, e.size,
                size.c_str(), planes.c_str(), type.c_str());
  }
  return faults ? kFault : kOk;
}

// ---- extract ------------------------------------------------------------------------------

int extract_png(Library& l, const gx::GXLIBENTRY& e, const std::vector<uint8_t>& bytes,
                const std::string& out) {
  // The header supplies the plane and bit counts and the small palette, while the pixels and their
  // dimensions come from the decoded image.
  gx::PCXHEADER h;
  int16_t r = gx::pcx_entry_header(&l.lib, e, &h);
  if (r < 0) return fault(with_code(r));
  gx::GXHEADER vh;
  r = gx::pcx_entry_image(0, &l.lib, e, &vh, -1);
  if (r < 0) return fault("cannot decode: " + with_code(r));
  const int w = gx::virtual_width(vh);
  const int hgt = gx::virtual_height(vh);
  // Widened to size_t before multiplying, so that a large picture does not overflow int. The
  // buffer takes one byte per pixel and is filled before the image is freed.
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * hgt);
  gx::virtual_pixels(vh, pixels.data());
  gx::PCXFREEIMAGE(&vh);
  std::vector<uint8_t> palette;
  const int bits = h.nplanes * h.bitpx;
  if (h.bitpx == 8 && h.nplanes == 1) {
    // The 256-colour palette follows a marker byte at the entry's end.
    if (bytes.size() >= 769 && bytes[bytes.size() - 769] == 12) {
      palette.assign(bytes.end() - 768, bytes.end());
    } else {
      for (int i = 0; i < 256; ++i) palette.insert(palette.end(), 3, static_cast<uint8_t>(i));
    }
  } else {
    // Colours follow from the bits per pixel over all planes: 4 planes x 1 bit give 16 colours and
    // 48 palette bytes, 1 x 1 gives 2 colours and 6 bytes. The inner min keeps the shift count
    // small whatever the header holds.
    const int colours = std::min(16, 1 << std::min(bits, 4));
    palette.assign(h.clrma, h.clrma + 3 * colours);
  }
  std::string error;
  if (!gxl::write_indexed_png(out, w, hgt, pixels, palette, &error)) {
    return fault(out + ": " + error);
  }
  return kOk;
}

int cmd_extract(const std::vector<std::string>& args) {
  if (args.size() != 3) return usage("extract takes LIB NAME OUT");
  Library l;
  int16_t r = open_library(args[0], &l);
  if (r < 0) return fault(args[0] + ": " + with_code(r));
  gx::GXLIBENTRY e;
  r = gx::GXOPENFILE(&l.lib, args[1].c_str(), &e);
  if (r < 0) return fault(args[1] + ": " + with_code(r));
  // Only the directory entry filled in by the lookup is wanted, so the file is closed at once; the
  // bytes are copied from the library file below.
  gx::GXCLOSEFILE(&l.lib);
  // Widened to 64 bits because offset and size are both read from the file and their 32-bit sum
  // could wrap round to a small number. This has to precede the copy below, which uses them as
  // iterator offsets.
  if (static_cast<long long>(e.offset) + e.size > l.file_size) {
    return fault(args[1] + ": entry runs past the end of the library");
  }
  std::vector<uint8_t> all;
  if (!read_file(args[0], &all)) return fault(args[0] + ": cannot be read");
  const std::vector<uint8_t> bytes(all.begin() + e.offset, all.begin() + e.offset + e.size);
  // Raw extraction never decodes, so an entry with a damaged picture can still be taken out as
  // bytes as long as it lies inside the file.
  if (ends_with_png(args[2])) return extract_png(l, e, bytes, args[2]);
  if (!write_file(args[2], bytes)) return fault(args[2] + ": cannot be written");
  return kOk;
}

// ---- verify -------------------------------------------------------------------------------

// Decodes the entry's bytes as the only entry of a library held in memory.
int16_t decode_alone(const std::string& path, const gx::GXLIBENTRY& e) {
  std::vector<uint8_t> all;
  if (!read_file(path, &all) || static_cast<uint64_t>(e.offset) + e.size > all.size()) {
    return gx::gxERR_READ;
  }
  // The same layout that cmd_pack writes: a 128-byte header with the count at 94, then one 26-byte
  // directory record with the name at +1, offset at +14 and size at +18. The data therefore starts
  // at 128 + 26 = 154. The date and time stay zero.
  std::vector<uint8_t> lib(128 + 26, 0);
  lib[0] = 0x01;
  lib[1] = 0xCA;
  lib[94] = 1;
  std::memcpy(lib.data() + 129, e.name, 12);
  const uint32_t offset = 128 + 26;
  std::memcpy(lib.data() + 128 + 14, &offset, 4);
  std::memcpy(lib.data() + 128 + 18, &e.size, 4);
  lib.insert(lib.end(), all.begin() + e.offset, all.begin() + e.offset + e.size);
  static const char kName[] = "gxl verify: one entry";
  gx::set_memory_file(kName, lib.data(), lib.size());
  gx::GXLIB one;
  int16_t r = gx::GXOPENLIB(1, kName, &one, nullptr, 0);
  if (r == 0) {
    gx::GXLIBENTRY only;
    r = gx::lib_entry(&one, 0, &only);
    gx::GXHEADER vh;
    if (r == 0) r = gx::pcx_entry_image(0, &one, only, &vh, -1);
    if (r >= 0) gx::PCXFREEIMAGE(&vh);
  }
  gx::GXCLOSELIB(&one);
  // Done after the close and while the vector still exists, so that the name is not left tied to
  // bytes that are freed on return.
  gx::set_memory_file(kName, nullptr, 0);
  return r;
}

int cmd_verify(const std::vector<std::string>& args) {
  if (args.size() != 1) return usage("verify takes LIB");
  Library l;
  const int16_t r = open_library(args[0], &l);
  if (r < 0) return fault(args[0] + ": " + with_code(r));
  int faults = 0;
  // Counts as well as prints, so each reported fault makes the exit status 1 without ending the
  // loop.
  auto report = [&](uint32_t i, const std::string& name, const std::string& what) {
    std::printf("%s: entry %u %s: %s\n", args[0].c_str(), i, name.c_str(), what.c_str());
    ++faults;
  };
  // Three entries, for example, put the end at 128 + 78 = 206. A directory that does not fit in
  // the file ends the check here, as its entries could not be relied on.
  const long long directory_end = 128 + 26LL * l.lib.entries;
  if (directory_end > l.file_size) {
    std::printf("%s: directory of %u entries runs past the end of the file\n", args[0].c_str(),
                l.lib.entries);
    return kFault;
  }
  for (uint32_t i = 0; i < l.lib.entries; ++i) {
    gx::GXLIBENTRY e;
    const int16_t er = gx::lib_entry(&l.lib, static_cast<uint16_t>(i), &e);
    if (er < 0) {
      report(i, "?", "directory entry unreadable: " + with_code(er));
      continue;
    }
    const std::string name = shown_name(e);
    // Entry data must begin after the directory and end within the file. This comes before the
    // lookups and decoding, so those work only on entries whose range is plausible.
    if (e.offset < directory_end || static_cast<long long>(e.offset) + e.size > l.file_size) {
      report(i, name,
             "data lies outside the file (offset " + std::to_string(e.offset) + ", size " +
                 std::to_string(e.size) + ")");
      continue;
    }
    gx::GXLIBENTRY found;
    std::string lookup_name(e.name, e.name + 12);
    const int16_t fr = gx::GXOPENFILE(&l.lib, lookup_name.c_str(), &found);
    // Comparing offsets catches duplicates: when two entries share a name, a lookup of one can
    // land on the other. There is no continue here, because the picture can still be checked when
    // its name is bad.
    if (fr < 0 || found.offset != e.offset) {
      report(i, name, "a lookup of its name does not find it (duplicate or malformed name)");
    }
    gx::PCXHEADER h;
    const int16_t hr = gx::pcx_entry_header(&l.lib, e, &h);
    if (hr < 0) {
      report(i, name, with_code(hr));
      continue;
    }
    // The header read above can succeed on a shorter entry by taking bytes from the one after it,
    // so the length needs its own test.
    if (e.size < 128) {
      report(i, name, "shorter than a PCX header");
      continue;
    }
    gx::GXHEADER vh;
    const int16_t dr = gx::pcx_entry_image(0, &l.lib, e, &vh, -1);
    if (dr < 0) {
      report(i, name, "does not decode: " + with_code(dr));
      continue;
    }
    gx::PCXFREEIMAGE(&vh);
    // The kit reads on past an entry's end, into whatever follows; the entry alone must be
    // the whole picture.
    const int16_t alone = decode_alone(args[0], e);
    if (alone < 0) report(i, name, "picture data runs past the entry's end: " + with_code(alone));
  }
  return faults ? kFault : kOk;
}

// ---- pack ---------------------------------------------------------------------------------

// The 8.3 directory name of a file's base name, or empty when it does not fit.
std::string directory_name(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = base.find('.');
  const std::string stem = base.substr(0, dot);
  const std::string ext = dot == std::string::npos ? "" : base.substr(dot + 1);
  if (stem.empty() || stem.size() > 8 || ext.size() > 3) return "";
  std::string out(12, ' ');
  out[8] = '.';
  for (size_t i = 0; i < stem.size(); ++i) out[i] = stem[i];
  for (size_t i = 0; i < ext.size(); ++i) out[9 + i] = ext[i];
  for (char& c : out) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u > 0x7E || c == '*' || c == '?') return "";
    c = static_cast<char>(std::toupper(u));
  }
  return out;
}

// DOS date and time stamps: from SOURCE_DATE_EPOCH when set, else a fixed day of the book.
void stamps(uint16_t* date, uint16_t* time) {
  int year = 1993, month = 3, day = 1, hour = 12, minute = 0, second = 0;
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
    char* end = nullptr;
    const long long secs = std::strtoll(epoch, &end, 10);
    // The variable counts only if the whole string is a non-negative number; otherwise the fixed
    // date stands.
    if (end != epoch && *end == 0 && secs >= 0) {
      const std::time_t t = static_cast<std::time_t>(secs);
      std::tm tm{};
      // UTC, not local time, so the stamps do not depend on the machine's time zone.
      if (gmtime_r(&t, &tm) != nullptr) {
        // The year is stored as an offset from 1980 in seven bits, so 1980 + 127 = 2107 is the
        // last one that fits. An epoch of 0 falls in 1970 and is stored as 1980, with month and
        // day kept.
        year = std::clamp(tm.tm_year + 1900, 1980, 2107);
        month = tm.tm_mon + 1;
        day = tm.tm_mday;
        hour = tm.tm_hour;
        minute = tm.tm_min;
        second = tm.tm_sec;
      }
    }
  }
  *date = static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day);
  *time = static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}

// Low byte first, whatever the host's byte order: 300 is written as 0x2C, 0x01. The vector must
// already reach at + 1, as nothing is appended.
void put16(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  v[at] = static_cast<uint8_t>(x);
  v[at + 1] = static_cast<uint8_t>(x >> 8);
}

void put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  put16(v, at, x & 0xFFFF);
  put16(v, at + 2, x >> 16);
}

// Checks and reads every input before anything is written, so a bad input leaves an existing OUT
// untouched. All the files and the finished library are held in memory together.
int cmd_pack(const std::vector<std::string>& args) {
  if (args.size() < 2) return usage("pack takes OUT FILE...");
  const std::vector<std::string> inputs(args.begin() + 1, args.end());
  // The entry count is stored in 16 bits at offset 94.
  if (inputs.size() > 65535) return fault("too many files");
  std::vector<std::vector<uint8_t>> data(inputs.size());
  std::vector<std::string> names(inputs.size());
  for (size_t i = 0; i < inputs.size(); ++i) {
    names[i] = directory_name(inputs[i]);
    if (names[i].empty()) return fault(inputs[i] + ": base name does not fit the 8.3 form");
    // Names are compared without their directories, so a/cat.pcx and b/CAT.PCX clash. A lookup
    // goes by name alone and could not tell two such entries apart.
    for (size_t j = 0; j < i; ++j) {
      if (names[j] == names[i]) return fault(inputs[i] + ": a second entry of the same name");
    }
    if (!read_file(inputs[i], &data[i])) return fault(inputs[i] + ": cannot be read");
    if (data[i].size() < 128 || data[i][0] != 10) return fault(inputs[i] + ": not a PCX file");
  }
  const size_t n = inputs.size();
  std::vector<uint8_t> out(128 + 26 * n, 0);
  out[0] = 0x01;
  out[1] = 0xCA;
  put16(out, 94, static_cast<uint32_t>(n));
  uint16_t date = 0, time = 0;
  stamps(&date, &time);
  // Data follows the directory without gaps, in input order. With two files the first starts at
  // 128 + 52 = 180, and if it is 1000 bytes long the second starts at 1180. The append loop below
  // must keep this same order, or the offsets would point at the wrong pictures.
  uint64_t offset = out.size();
  for (size_t i = 0; i < n; ++i) {
    const size_t at = 128 + 26 * i;
    std::memcpy(out.data() + at + 1, names[i].data(), 12);
    // Tests the end of the entry, which covers both its start and its size, before they are cut to
    // 32 bits. The running offset is 64-bit, so the sum itself does not wrap.
    if (offset + data[i].size() > 0xFFFFFFFFull) return fault("library larger than 4 GiB");
    put32(out, at + 14, static_cast<uint32_t>(offset));
    put32(out, at + 18, static_cast<uint32_t>(data[i].size()));
    put16(out, at + 22, date);
    put16(out, at + 24, time);
    offset += data[i].size();
  }
  for (const auto& d : data) out.insert(out.end(), d.begin(), d.end());
  if (!write_file(args[0], out)) return fault(args[0] + ": cannot be written");
  return kOk;
}

// ---- pcx ----------------------------------------------------------------------------------

int cmd_pcx(const std::vector<std::string>& args) {
  int screen_w = 0, screen_h = 0;
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--screen") {
      if (i + 1 >= args.size()) return usage("--screen takes WxH");
      char x = 0;
      char tail = 0;
      // Exactly three conversions must succeed. "640x480" gives three; "640x480a" fills tail as
      // well and gives four, and "640" gives one, so both are refused. The upper limit keeps each
      // value within 16 bits.
      if (std::sscanf(args[i + 1].c_str(), "%d%c%d%c", &screen_w, &x, &screen_h, &tail) != 3 ||
          x != 'x' || screen_w < 1 || screen_h < 1 || screen_w > 65535 || screen_h > 65535) {
        return usage("--screen takes WxH, for example 640x480");
      }
      // Steps over the option's value. The option may stand before, between or after the two file
      // names, and a repeated one overrides the earlier.
      ++i;
    } else {
      rest.push_back(args[i]);
    }
  }
  if (rest.size() != 2) return usage("pcx takes [--screen WxH] IN.png OUT.pcx");
  gxl::PngPicture png;
  std::string error;
  if (!gxl::read_png(rest[0], &png, &error)) return fault(rest[0] + ": " + error);
  std::vector<uint8_t> indices;
  // Sixteen colours of three bytes each.
  uint8_t palette[48];
  if (!gxl::to_sixteen_colours(png, &indices, palette, &error)) {
    return fault(rest[0] + ": " + error);
  }
  // Zero means that --screen was not given, since the parser accepts nothing below 1.
  if (screen_w == 0) {
    screen_w = png.width;
    screen_h = png.height;
  }
  const std::vector<uint8_t> pcx =
      gxl::encode_pcx16(png.width, png.height, indices, palette, screen_w, screen_h);
  if (!write_file(rest[1], pcx)) return fault(rest[1] + ": cannot be written");
  // A row of 100 pixels needs 13 bytes per plane, which is odd, and draws the warning; 640 pixels
  // need 80 and do not. The file has already been written, and the exit status stays 0.
  if (((png.width + 7) / 8) % 2 != 0) {
    // Plane lines are padded to an even length, as the format asks; Pillow's 4-plane reader
    // assumes unpadded lines, so it cannot check such a picture.
    std::fprintf(stderr,
                 "gxl: warning: %s: %d-pixel rows need an odd number of bytes, padded to even; "
                 "Pillow misreads such pictures\n",
                 rest[1].c_str(), png.width);
  }
  return kOk;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage("no command");
  const std::string command = argv[1];
  // The operands without the command name, so args[0] is the first one in every cmd_ function. The
  // argc test above guarantees that argv + 2 is not past the end.
  const std::vector<std::string> args(argv + 2, argv + argc);
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kHelp, stdout);
    return kOk;
  }
  if (command == "list") return cmd_list(args);
  if (command == "extract") return cmd_extract(args);
  if (command == "verify") return cmd_verify(args);
  if (command == "pack") return cmd_pack(args);
  if (command == "pcx") return cmd_pcx(args);
  return usage(("unknown command " + command).c_str());
}
