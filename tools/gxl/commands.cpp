// gxl's commands: listing, extracting, verifying and packing the book's picture library, and
// turning PNG pictures into the 16-colour PCX files the library holds. Libraries are read
// through the kit itself, so entries are found and decoded exactly as the program does.
#include <signal.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "gxkit/gxkit.h"
#include "gxkit/library_format.h"
#include "output/file_identity.h"
#include "output/indexed_png.h"
#include "output/message_text.h"
#include "output/output_file.h"
#include "tools/gxl/colours.h"
#include "tools/gxl/commands.h"
#include "tools/gxl/input_file.h"
#include "tools/gxl/png_io.h"

namespace {

// Exit statuses: a fault lies in the files or their contents, a usage error in the command line.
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
    "  gxl pcx [--screen WxH] [--any-size] IN.png OUT.pcx\n"
    "                               a PNG of at most 16 colours into a 16-colour PCX\n"
    "                               (version 5, 4 planes, run-length); --screen sets the\n"
    "                               screen size recorded in the header (default: the picture's);\n"
    "                               a picture larger than the kit can read is refused unless\n"
    "                               --any-size, for tests of damaged libraries\n"
    "  gxl --help                   this text\n"
    "Names are looked up as the program does it: case does not matter, 8.3 form.\n";

// Messages carry names from the command line and the library: shown escaped.
int usage(const std::string& message) {
  std::fprintf(stderr, "gxl: %s (gxl --help for usage)\n", pc::escaped(message).c_str());
  return kUsage;
}

// Returns the status along with printing, so a command can end with "return fault(...)"; usage
// works the same way.
int fault(const std::string& message) {
  std::fprintf(stderr, "gxl: %s\n", pc::escaped(message).c_str());
  return kFault;
}

// The command's inputs, held for its length: an output landing on one of them (through any
// link or other name) is refused, here before anything is read, and again on opening.
std::vector<std::unique_ptr<pc::FileClaim>>& input_claims() {
  static std::vector<std::unique_ptr<pc::FileClaim>> claims;
  return claims;
}

// An output that is one of the inputs is refused before anything is read or written.
bool refuse_same(const std::string& output, const std::vector<std::string>& inputs, int* status) {
  std::string error;
  for (const std::string& input : inputs) {
    auto claim = std::make_unique<pc::FileClaim>();
    if (!claim->take_input(input, AT_FDCWD, &error)) break;
    input_claims().push_back(std::move(claim));
  }
  pc::RealTarget target;
  std::string why;
  pc::FileClaim trial;
  if (error.empty() && target.resolve(output, AT_FDCWD, &why)) {
    trial.take(pc::FileClaim::Use::kOutput, output, std::move(target), &error);
  }
  if (error.empty()) return false;
  std::fprintf(stderr, "gxl: %s\n", error.c_str());
  *status = kUsage;
  return true;
}

// Wording for the kit's negative result codes. A code without a case still gets a text, and
// with_code adds the number that identifies it.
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

std::string with_code(int16_t code) {
  return code_text(code) + " (" + std::to_string(code) + ")";
}

// SIGINT, SIGTERM and SIGHUP wait while an output is open, so that one never ends gxl with
// the output half made and its temporary file left: the output is completed (or abandoned on
// a failure), then the signal ends gxl as it would have.
struct HeldStopSignals {
  sigset_t before;
  HeldStopSignals() {
    sigset_t stop;
    sigemptyset(&stop);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stop, s);
    pthread_sigmask(SIG_BLOCK, &stop, &before);
  }
  HeldStopSignals(const HeldStopSignals&) = delete;
  HeldStopSignals& operator=(const HeldStopSignals&) = delete;
  ~HeldStopSignals() { pthread_sigmask(SIG_SETMASK, &before, nullptr); }
};

int write_output(const std::string& path, const std::vector<uint8_t>& bytes) {
  const HeldStopSignals held;
  std::string error;
  return pc::write_whole_file(path, bytes.data(), bytes.size(), &error) ? kOk : fault(error);
}

// Case does not matter, so OUT.PNG counts too. The cast to unsigned char is needed because tolower
// is undefined for negative char values.
bool ends_with_png(const std::string& s) {
  if (s.size() < 4) return false;
  std::string tail = s.substr(s.size() - 4);
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".png";
}

// Turns the stored form, eight characters, a dot and three more, into the usual one: "LOGO
// .PCX" becomes "LOGO.PCX". The result is for display only; cmd_verify compares the stored bytes,
// because dropped spaces and replaced characters can make different names look alike.
std::string shown_name(const gx::GXLIBENTRY& e) {
  std::string base, ext;
  for (int i = 0; i < 8; ++i) {
    if (e.name[i] != ' ') base += e.name[i];
  }
  for (int i = 9; i < 12; ++i) {
    if (e.name[i] != ' ') ext += e.name[i];
  }
  std::string out = ext.empty() ? base : base + "." + ext;
  // Library bytes may be anything, and a control character must not reach the terminal.
  for (char& c : out) {
    if (!std::isprint(static_cast<unsigned char>(c))) c = '?';
  }
  return out;
}

// The kit pads its names with spaces, which are trimmed so that text can follow directly.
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
  long long file_size = -1;
  // Kept in the same object as lib, so the buffer given to the kit lasts as long as the open
  // library.
  uint8_t buffer[24576] = {};
  ~Library() { gx::GXCLOSELIB(&lib); }
};

// The buffer is set before the open. file_size is filled in even when the open fails, so callers
// test the result before using anything in l.
int16_t open_library(const std::string& path, Library* l) {
  gx::GXSETBUFFER(l->buffer, sizeof l->buffer);
  const int16_t r = gx::GXOPENLIB(1, path.c_str(), &l->lib, nullptr, 0);
  l->file_size = gx::lib_file_size(&l->lib);
  return r;
}

// "LIB: what is wrong", with why the system would not open it when it would not.
std::string library_fault(const std::string& path, int16_t code) {
  std::string why;
  if (code == gx::gxERR_OPEN) {
    if (std::FILE* f = gxl::open_input(path, &why)) std::fclose(f);
  }
  return path + ": " + with_code(code) + (why.empty() ? "" : ": " + why);
}

// The entry's own bytes, read through the open library: only what the entry holds, and
// only what the file really gave, whatever it held when it was opened. Memory follows what
// was read, never the size the directory claims.
bool entry_bytes(Library& l, const gx::GXLIBENTRY& e, std::vector<uint8_t>* out) {
  if (static_cast<long long>(e.offset) + e.size > l.file_size) return false;
  out->clear();
  constexpr size_t kChunk = size_t{1} << 20;
  while (out->size() < e.size) {
    const size_t want = std::min<size_t>(kChunk, e.size - out->size());
    const size_t at = out->size();
    out->resize(at + want);
    const long got = gx::lib_read(&l.lib, e.offset + at, out->data() + at, want);
    if (got != static_cast<long>(want)) return false;
  }
  return true;
}

// The entry's bytes copied into `out` a piece at a time, so that an entry of any size costs
// one piece of memory.
bool copy_entry(Library& l, const gx::GXLIBENTRY& e, pc::OutputFile* out) {
  if (static_cast<long long>(e.offset) + e.size > l.file_size) return false;
  std::vector<uint8_t> chunk(size_t{1} << 20);
  for (uint64_t done = 0; done < e.size;) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(chunk.size(), e.size - done));
    if (gx::lib_read(&l.lib, e.offset + done, chunk.data(), want) != static_cast<long>(want)) {
      return false;
    }
    out->write(chunk.data(), want);
    done += want;
  }
  return true;
}

// The most bytes a run-length picture of this header can take: two for every byte of its
// planes, with the header before and a palette after. An entry longer than that holds the
// whole picture, whatever follows it.
uint64_t most_picture_bytes(const gx::PCXHEADER& h) {
  const uint64_t height = static_cast<uint64_t>(int(h.y2) - int(h.y1) + 1);
  return sizeof(gx::PCXHEADER) + 2 * uint64_t{h.bplin} * h.nplanes * height + 769;
}

// ---- list ---------------------------------------------------------------------------------

int cmd_list(const std::vector<std::string>& args) {
  if (args.size() != 1) return usage("list takes LIB");
  Library l;
  const int16_t r = open_library(args[0], &l);
  if (r < 0) return fault(library_fault(args[0], r));
  std::printf("%5s  %-12s %10s %10s  %-11s %-6s %s\n", "index", "name", "offset", "size", "picture",
              "planes", "display type");
  int faults = 0;
  for (uint32_t i = 0; i < l.lib.entries; ++i) {
    gx::GXLIBENTRY e;
    const int16_t er = gx::lib_entry(&l.lib, static_cast<uint16_t>(i), &e);
    if (er < 0) {
      std::fprintf(stderr, "gxl: %s: directory entry %u unreadable: %s\n",
                   pc::escaped(args[0]).c_str(), i, with_code(er).c_str());
      ++faults;
      break;
    }
    gx::PCXHEADER h;
    const int16_t hr = gx::pcx_entry_header(&l.lib, e, &h);
    if (hr < 0) {
      std::printf("%5u  %-12s %10u %10u  %s\n", i, shown_name(e).c_str(), e.offset, e.size,
                  with_code(hr).c_str());
      continue;
    }
    const std::string size =
        std::to_string(int(h.x2) - int(h.x1) + 1) + "x" + std::to_string(int(h.y2) - int(h.y1) + 1);
    const std::string planes = std::to_string(h.nplanes) + "x" + std::to_string(h.bitpx);
    // The type the program's loading would pick: the header's own, or the adapter's best.
    gx::GXHEADER vh;
    const int16_t t = gx::pcx_entry_image(0, &l.lib, e, &vh, -1);
    std::string type = t >= 0 ? type_name(t) : with_code(t);
    if (t >= 0) {
      gx::PCXFREEIMAGE(&vh);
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
  // The picture comes from the kit's decoder through l, while bytes serves only to find a
  // 256-colour palette at the entry's end.
  gx::PCXHEADER h;
  int16_t r = gx::pcx_entry_header(&l.lib, e, &h);
  if (r < 0) return fault(with_code(r));
  gx::GXHEADER vh;
  r = gx::pcx_entry_image(0, &l.lib, e, &vh, -1);
  if (r < 0) return fault("cannot decode: " + with_code(r));
  const int w = gx::virtual_width(vh);
  const int hgt = gx::virtual_height(vh);
  // One byte per pixel, whatever the planes and bits of the source. The pixels must be copied out
  // before vh is freed.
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
      // Without the marker there is no palette to trust, so each index becomes a grey of the same
      // value and the picture stays recognisable.
      for (int i = 0; i < 256; ++i) palette.insert(palette.end(), 3, static_cast<uint8_t>(i));
    }
  } else {
    // One plane of 1 bit gives 2 colours, one of 2 bits gives 4, four planes of 1 bit give 16. The
    // cap at 4 bits keeps the copy within the header's first 16 colours, 48 bytes.
    const int colours = std::min(16, 1 << std::min(bits, 4));
    palette.assign(h.clrma, h.clrma + 3 * colours);
  }
  std::vector<uint8_t> png;
  std::string error;
  // The picture only points at pixels and palette, so both must outlive the encoding.
  const pc::IndexedPicture picture{w, hgt, pixels.data(), palette.data(),
                                   static_cast<int>(palette.size() / 3)};
  if (!pc::encode_indexed_png(picture, pc::kPngSmall, &png, &error)) {
    return fault(out + ": " + error);
  }
  return write_output(out, png);
}

int cmd_extract(const std::vector<std::string>& args) {
  if (args.size() != 3) return usage("extract takes LIB NAME OUT");
  if (int status = 0; refuse_same(args[2], {args[0]}, &status)) return status;
  Library l;
  int16_t r = open_library(args[0], &l);
  if (r < 0) return fault(library_fault(args[0], r));
  gx::GXLIBENTRY e;
  r = gx::GXOPENFILE(&l.lib, args[1].c_str(), &e);
  if (r < 0) return fault(args[1] + ": " + with_code(r));
  gx::GXCLOSEFILE(&l.lib);
  const std::string past_end = args[1] + ": entry runs past the end of the library";
  if (!ends_with_png(args[2])) {
    const HeldStopSignals held;
    pc::OutputFile out;
    std::string error;
    if (!out.open(args[2], &error)) return fault(error);
    if (!copy_entry(l, e, &out)) return fault(past_end);
    return out.commit(&error) ? kOk : fault(error);
  }
  // A picture's own bytes are bounded by what the kit can decode; only the 256-colour
  // palette at the entry's end is read from past them.
  gx::PCXHEADER h;
  if (const int16_t hr = gx::pcx_entry_header(&l.lib, e, &h); hr < 0) return fault(with_code(hr));
  gx::GXLIBENTRY head = e;
  head.size = static_cast<uint32_t>(std::min<uint64_t>(e.size, most_picture_bytes(h)));
  std::vector<uint8_t> bytes;
  if (!entry_bytes(l, head, &bytes)) return fault(past_end);
  if (head.size < e.size && bytes.size() >= 769) {
    if (gx::lib_read(&l.lib, e.offset + e.size - 769, bytes.data() + bytes.size() - 769, 769) !=
        769) {
      return fault(past_end);
    }
  }
  return extract_png(l, e, bytes, args[2]);
}

// ---- verify -------------------------------------------------------------------------------

// Decodes the entry's bytes as the only entry of a library held in memory.
int16_t decode_alone(Library& l, const gx::GXLIBENTRY& e) {
  gx::LibraryEntry only;
  // The stored name is carried over byte for byte. The entry is fetched by index below, so a
  // malformed name does not disturb the decoding.
  only.raw_name = std::string(e.name, gx::kEntryNameBytes);
  if (!entry_bytes(l, e, &only.data)) return gx::gxERR_READ;
  const std::vector<uint8_t> lib = gx::pack_library({only});
  static const char kName[] = "gxl verify: one entry";
  // lib must stay alive while this name is registered. That is why the library is closed first and
  // the name removed after it, on success and on failure alike.
  gx::set_memory_file(kName, lib.data(), lib.size());
  gx::GXLIB one;
  int16_t r = gx::GXOPENLIB(1, kName, &one, nullptr, 0);
  if (r == 0) {
    gx::GXLIBENTRY only;
    r = gx::lib_entry(&one, 0, &only);
    gx::GXHEADER vh;
    // A success gives a display type, zero or more; callers need only look for a negative result.
    if (r == 0) r = gx::pcx_entry_image(0, &one, only, &vh, -1);
    if (r >= 0) gx::PCXFREEIMAGE(&vh);
  }
  gx::GXCLOSELIB(&one);
  gx::set_memory_file(kName, nullptr, 0);
  return r;
}

// Whether a lookup asking for a stored name matches exactly that name: printable, upper
// case, no wildcard, the dot in its place. A lookup finds the first entry of such a name,
// so duplicates show in one pass over the directory.
bool plain_name(const std::string& stored) {
  for (size_t i = 0; i < stored.size(); ++i) {
    const char c = stored[i];
    // The last test fails both for a dot anywhere but position 8 and for another character at 8.
    // Padding spaces pass, so "LOGO    .PCX" is plain and "logo    .PCX" is not.
    if (c < 0x20 || c > 0x7E || (c >= 'a' && c <= 'z') || c == '*' || c == '?' ||
        (c == '.') != (i == 8)) {
      return false;
    }
  }
  return true;
}

int cmd_verify(const std::vector<std::string>& args) {
  if (args.size() != 1) return usage("verify takes LIB");
  Library l;
  const int16_t r = open_library(args[0], &l);
  if (r < 0) return fault(library_fault(args[0], r));
  int faults = 0;
  auto report = [&](uint32_t i, const std::string& name, const std::string& what) {
    std::printf("%s: entry %u %s: %s\n", pc::escaped(args[0]).c_str(), i, name.c_str(),
                what.c_str());
    ++faults;
  };
  std::unordered_map<std::string, uint32_t> first_of_name;
  const long long directory_end = static_cast<long long>(gx::directory_end(l.lib.entries));
  if (directory_end > l.file_size) {
    std::printf("%s: directory of %u entries runs past the end of the file\n",
                pc::escaped(args[0]).c_str(), l.lib.entries);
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
    if (e.offset < directory_end || static_cast<long long>(e.offset) + e.size > l.file_size) {
      report(i, name,
             "data lies outside the file (offset " + std::to_string(e.offset) + ", size " +
                 std::to_string(e.size) + ")");
      continue;
    }
    const std::string stored(e.name, gx::kEntryNameBytes);
    if (!plain_name(stored)) {
      report(i, name, "a lookup of its name cannot find it exactly (malformed name)");
    } else if (const auto [first, added] = first_of_name.try_emplace(stored, i); !added) {
      report(i, name,
             "a lookup of its name finds entry " + std::to_string(first->second) +
                 " first (duplicate name)");
    }
    if (e.size < sizeof(gx::PCXHEADER)) {
      report(i, name, "shorter than a PCX header");
      continue;
    }
    // What the book's reading of the picture refuses, step by step, and nothing else.
    size_t step = 0;
    if (const int16_t vr = gx::pcx_entry_verdict(&l.lib, e, &step); vr < 0) {
      report(i, name, std::string(gx::kPcxVerdictSteps[step].what) + ": " + with_code(vr));
      continue;
    }
    gx::PCXHEADER h;
    gx::pcx_entry_header(&l.lib, e, &h);
    // The kit reads on past an entry's end, into whatever follows; the entry alone must be
    // the whole picture. One longer than any picture of its header can be holds it all.
    if (e.size >= most_picture_bytes(h)) continue;
    const int16_t alone = decode_alone(l, e);
    if (alone < 0) report(i, name, "picture data runs past the entry's end: " + with_code(alone));
  }
  return faults ? kFault : kOk;
}

// ---- pack ---------------------------------------------------------------------------------

// DOS date and time stamps: from SOURCE_DATE_EPOCH when set, else a fixed day of the book.
void stamps(uint16_t* date, uint16_t* time) {
  // The date packs as years since 1980, month and day: 1993-03-01 gives (13 << 9) | (3 << 5) | 1 =
  // 0x1A61. The time packs hour, minute and half the seconds: 12:00:00 gives 12 << 11 = 0x6000.
  int year = 1993, month = 3, day = 1, hour = 12, minute = 0, second = 0;
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
    char* end = nullptr;
    const long long secs = std::strtoll(epoch, &end, 10);
    // The whole value must be a non-negative number; empty text, trailing characters or a minus
    // sign leave the fixed date in place.
    if (end != epoch && *end == 0 && secs >= 0) {
      const std::time_t t = static_cast<std::time_t>(secs);
      std::tm tm{};
      // UTC, so the stamps do not depend on the local time zone. A time that gmtime_r cannot
      // represent also keeps the fixed date.
      if (gmtime_r(&t, &tm) != nullptr) {
        // The year field has 7 bits above 1980, so 2107 is the last year it can hold.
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

int cmd_pack(const std::vector<std::string>& args) {
  if (args.size() < 2) return usage("pack takes OUT FILE...");
  const std::vector<std::string> inputs(args.begin() + 1, args.end());
  if (int status = 0; refuse_same(args[0], inputs, &status)) return status;
  if (inputs.size() > gx::kLibraryMaxEntries) return fault("too many files");
  // Inputs together may hold what a library can address once its directory is in place;
  // an input past that is refused as soon as the reading gets there.
  uint64_t total = gx::directory_end(inputs.size());
  // Holds the 8.3 names, not the paths, so a/LOGO.PCX and b/LOGO.PCX collide. A lookup would only
  // ever reach the first of them.
  std::unordered_set<std::string> names;
  std::vector<gx::LibraryEntry> entries(inputs.size());
  uint16_t date = 0, time = 0;
  // Taken once before the loop, so all entries carry the same stamps.
  stamps(&date, &time);
  for (size_t i = 0; i < inputs.size(); ++i) {
    gx::LibraryEntry& e = entries[i];
    e.name = inputs[i];
    e.date = date;
    e.time = time;
    const std::string name = gx::entry_name(inputs[i]);
    if (name.empty()) return fault(inputs[i] + ": base name does not fit the 8.3 form");
    if (!names.insert(name).second) return fault(inputs[i] + ": a second entry of the same name");
    std::string error;
    // The limit shrinks with each file read, so the sum of the inputs is bounded and not just each
    // one.
    if (!gxl::read_input(inputs[i], gx::kLibraryMaxBytes - total, &e.data, &error)) {
      return fault(inputs[i] + ": " + error);
    }
    total += e.data.size();
    // The size test comes first, so the first byte is not touched in an empty file.
    if (e.data.size() < sizeof(gx::PCXHEADER) || e.data[0] != 10) {
      return fault(inputs[i] + ": not a PCX file");
    }
  }
  const std::vector<uint8_t> out = gx::pack_library(entries);
  // An empty result is the packer's sign of failure. Nothing has been written by then, so a
  // refused input leaves an existing OUT as it was.
  if (out.empty()) return fault("library larger than 4 GiB");
  return write_output(args[0], out);
}

// ---- pcx ----------------------------------------------------------------------------------

// A picture the kit could never read, refused from the PNG's header before its pixels are
// decoded: the four planes must fit a virtual picture, the size the PCX header's fields.
std::string pcx_refusal(uint32_t width, uint32_t height) {
  // Bytes per plane line, rounded up to an even number: 100 pixels need 13 bytes and take 14, 640
  // need 80 and take 80. A 640x480 picture thus needs 4 * 80 * 480 = 153600 bytes.
  const uint64_t bplin = ((width + 7) / 8 + 1) & ~uint64_t{1};
  if (width > 65535 || height > 65535 || 4 * bplin * height > gx::kMaxVirtualBytes) {
    return std::to_string(width) + "x" + std::to_string(height) +
           " is larger than a 16-colour picture the kit can read (" +
           std::to_string(gx::kMaxVirtualBytes) + " bytes of planes)";
  }
  // An empty text accepts the size; read_png is given this function as its size check.
  return "";
}

// With --any-size, pictures the kit cannot read are written, for tests of damaged libraries;
// the bound then is the PCX header's fields and 64 Mi pixels decoded.
std::string pcx_any_size_refusal(uint32_t width, uint32_t height) {
  // The product is made in 64 bits and the limit itself is allowed: 8192x8192 is exactly 2^26
  // pixels and passes, 8193x8192 does not.
  if (width > 65535 || height > 65535 || uint64_t{width} * height > (uint64_t{1} << 26)) {
    return std::to_string(width) + "x" + std::to_string(height) +
           " is larger than a PCX header or 64 Mi pixels";
  }
  return "";
}

int cmd_pcx(const std::vector<std::string>& args) {
  int screen_w = 0, screen_h = 0;
  bool any_size = false;
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--any-size") {
      any_size = true;
    } else if (args[i] == "--screen") {
      if (i + 1 >= args.size()) return usage("--screen takes WxH");
      char x = 0;
      char tail = 0;
      if (std::sscanf(args[i + 1].c_str(), "%d%c%d%c", &screen_w, &x, &screen_h, &tail) != 3 ||
          x != 'x' || screen_w < 1 || screen_h < 1 || screen_w > 65535 || screen_h > 65535) {
        return usage("--screen takes WxH, for example 640x480");
      }
      ++i;
    } else {
      rest.push_back(args[i]);
    }
  }
  if (rest.size() != 2) return usage("pcx takes [--screen WxH] [--any-size] IN.png OUT.pcx");
  if (int status = 0; refuse_same(rest[1], {rest[0]}, &status)) return status;
  gxl::PngPicture png;
  std::string error;
  if (!gxl::read_png(rest[0], any_size ? pcx_any_size_refusal : pcx_refusal, &png, &error)) {
    return fault(rest[0] + ": " + error);
  }
  std::vector<uint8_t> indices;
  uint8_t palette[48];
  if (!gxl::to_sixteen_colours(png, &indices, palette, &error)) {
    return fault(rest[0] + ": " + error);
  }
  gx::PcxLayout layout;
  layout.screen_width = screen_w;
  layout.screen_height = screen_h;
  const std::vector<uint8_t> pcx =
      gx::encode_pcx(png.width, png.height, indices.data(), palette, layout);
  if (write_output(rest[1], pcx) != kOk) return kFault;
  if (((png.width + 7) / 8) % 2 != 0) {
    // Plane lines are padded to an even length, as the format asks; Pillow's 4-plane reader
    // assumes unpadded lines, so it cannot check such a picture.
    std::fprintf(stderr,
                 "gxl: warning: %s: %d-pixel rows need an odd number of bytes, padded to even; "
                 "Pillow misreads such pictures\n",
                 pc::escaped(rest[1]).c_str(), png.width);
  }
  return kOk;
}

}  // namespace

namespace gxl {

int run(const std::vector<std::string>& argv) {
  // A command's inputs are its own: a later command in the same process may write them.
  struct Release {
    ~Release() { input_claims().clear(); }
  } release;
  if (argv.empty()) return usage("no command");
  const std::string& command = argv[0];
  const std::vector<std::string> args(argv.begin() + 1, argv.end());
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kHelp, stdout);
    return kOk;
  }
  if (command == "list") return cmd_list(args);
  if (command == "extract") return cmd_extract(args);
  if (command == "verify") return cmd_verify(args);
  if (command == "pack") return cmd_pack(args);
  if (command == "pcx") return cmd_pcx(args);
  return usage("unknown command " + command);
}

}  // namespace gxl
