// The imaging kit: the picture library reader and its PCX module, the display types, virtual
// pictures, copies to the screen, the kit's clock, pauses and random generator.
//
// Every operation returns a 16-bit signed code: 0 (or a positive value) on success, one of
// the negative codes below on failure. The library file is the program's only input, so a
// damaged or hostile file must end in one of these codes and nothing worse.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gx {

// ---- failure codes --------------------------------------------------------------------------

constexpr int16_t gxSUCCESS = 0;
constexpr int16_t gxERR_OPEN = -1;         // the library file cannot be opened
constexpr int16_t gxERR_BUFSIZE = -2;      // a read buffer of 1 to 2047 bytes
constexpr int16_t gxERR_READ = -3;         // a read fails, or a file ends too early
constexpr int16_t gxERR_NOTPCX = -5;       // no full 128-byte PCX header with manuf 10
constexpr int16_t gxERR_TYPE = -6;         // planes/bits do not fit; no display type found
constexpr int16_t gxERR_MODE = -7;         // the screen is not in the display type's mode
constexpr int16_t gxERR_PAGE = -8;         // the display type has no such page
constexpr int16_t gxERR_PALETTE = -9;      // bad 256-colour marker; unknown palette type
constexpr int16_t gxERR_VERSION = -10;     // a PCX version other than 5 when reading a palette
constexpr int16_t gxERR_LIBRARY = -12;     // bad library kind or library header
constexpr int16_t gxERR_NOTFOUND = -14;    // no entry matches; the directory is empty
constexpr int16_t gxERR_ESCAPE = -20;      // Esc ended a pause while the keyboard is watched
constexpr int16_t gxERR_MEMKIND = -24;     // a memory kind other than 0, 1, 2
constexpr int16_t gxERR_NOMEMORY = -26;    // a virtual picture cannot be made
constexpr int16_t gxERR_POSITION = -27;    // a position outside a picture or the screen
constexpr int16_t gxERR_NOTVIRTUAL = -28;  // a GXHEADER without the 0xCA00 mark
constexpr int16_t gxERR_CLOSE = -33;       // closing the file fails
constexpr int16_t gxERR_RANGE = -999;      // window index past the end; unknown display type

// ---- records ----------------------------------------------------------------------------------

#pragma pack(push, 1)

// One directory entry of a library, exactly as stored in the file (26 bytes).
//   0 tag | 1..12 name "NNNNNNNN.EEE" blank padded | 13 zero | 14 offset | 18 size
//   22 date (DOS: day 0-4, month 5-8, year-1980 9-15) | 24 time (s/2 0-4, min 5-10, h 11-15)
struct GXLIBENTRY {
  uint8_t tag = 0;
  char name[13] = {};
  uint32_t offset = 0;
  uint32_t size = 0;
  uint16_t date = 0;
  uint16_t time = 0;
};
static_assert(sizeof(GXLIBENTRY) == 26);

// The 128-byte PCX file header, byte for byte as in the file.
struct PCXHEADER {
  uint8_t manuf = 0;                        // 10
  uint8_t hard = 0;                         // version
  uint8_t encod = 0;                        // 1 = run-length (always assumed)
  uint8_t bitpx = 0;                        // bits per pixel per plane
  uint16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // picture window, inclusive
  uint16_t hres = 0, vres = 0;
  uint8_t clrma[48] = {};  // 16 x red, green, blue
  uint8_t vmode = 0;
  uint8_t nplanes = 0;
  uint16_t bplin = 0;  // bytes per plane line
  uint16_t palinfo = 0;
  uint16_t shres = 0, svres = 0;  // screen size
  uint8_t xtra[54] = {};
};
static_assert(sizeof(PCXHEADER) == 128);

#pragma pack(pop)

// An open library. Owned by the caller; the kit keeps its search state and the default
// 6-entry directory window inside `reserved` (bytes 0-1 last index found, 2-13 the search
// pattern, 16-171 the window).
struct GXLIB {
  uint8_t ltype = 0;  // 0 plain files, 1 library file, 2 library behind an executable
  char path[65] = {};
  uint16_t handle = 0xFFFF;
  uint16_t entries = 0;
  int32_t lpos = 0;           // start of the library in the file
  uint16_t bbegent = 0xFFFF;  // first entry held in the window, 0xFFFF: none
  uint16_t bcurent = 0xFFFF;  // entry last asked for by a window load
  uint16_t bmaxent = 0;       // window capacity in entries
  uint8_t* bptr = nullptr;    // window memory
  uint8_t reserved[172] = {};
};

constexpr uint16_t kVirtualMark = 0xCA00;
constexpr size_t kDefaultWindowOffset = 16;
constexpr uint16_t kDefaultWindowEntries = 6;

// A virtual picture: an off-screen picture in a display type's layout. Pixel memory holds
// `bplin` x `nplanes` x height bytes, row after row, each row plane 0 first; in a 1-bit
// plane pixel x is bit 7 - x % 8 of byte x / 8.
struct GXHEADER {
  uint16_t id = 0;  // kVirtualMark when valid
  uint8_t version = 0;
  uint8_t encode = 0;
  int16_t dtype = 0;
  uint16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  uint16_t hres = 0, vres = 0;
  uint8_t nplanes = 0;
  uint8_t bitpx = 0;
  uint16_t bplin = 0;
  uint16_t vtype = 0;  // memory kind
  uint8_t* vptr = nullptr;
  uint16_t ptype = 0;  // palette type
  uint8_t* pptr = nullptr;
  uint8_t reserved[94] = {};  // the kit's bookkeeping: width, height, bytes taken
};

// ---- display types ------------------------------------------------------------------------

constexpr int16_t kDisplayTypes = 27;

struct DisplayType {
  char name[21] = {};      // 20 characters, blank padded
  int16_t bios_mode = -1;  // -1: no BIOS mode (Hercules)
  uint8_t bitpx = 0;
  int16_t width = 0;
  int16_t height = 0;
  int16_t bytes_per_line = 0;
  uint8_t nplanes = 0;
  uint8_t pages = 0;
  uint32_t page_bytes = 0;  // distance between display pages
  uint8_t ptype = 0;        // palette type 0..5
};

// The type's description, or null outside 0..26.
const DisplayType* display_type(int16_t t);
// Whether the emulated adapter (a VGA) shows type t: types 0 to 8.
bool adapter_shows(int16_t t);
// The display type a PCX header asks for (size table), or gxERR_TYPE.
int16_t derive_display_type(const PCXHEADER& h);

// ---- the library ------------------------------------------------------------------------

int16_t GXOPENLIB(int16_t kind, const char* name, GXLIB* lib, void* window, uint16_t window_bytes);
int16_t GXCLOSELIB(GXLIB* lib);
// The library's file handle, positioned at the entry's first byte, or a code.
int16_t GXOPENFILE(GXLIB* lib, const char* name, GXLIBENTRY* entry);
int16_t GXCLOSEFILE(GXLIB* lib);
// The shared read buffer of all picture reading; size 0 selects the kit's own 4 KiB.
int16_t GXSETBUFFER(void* buffer, uint16_t size);

int16_t PCXVERIFYLIB(GXLIB* lib, const char* name);
int16_t PCXGETLIBHEADER(GXLIB* lib, const char* name, PCXHEADER* header);
int16_t PCXLIBVIRTUAL(GXLIB* lib, const char* name, GXHEADER* vh, int16_t x, int16_t y);
// The display type of the picture made, or a code; dtype -1 derives it from the header.
int16_t PCXLIBIMAGE(int16_t vtype, GXLIB* lib, const char* name, GXHEADER* vh, int16_t dtype);
int16_t PCXFREEIMAGE(GXHEADER* vh);
// Converted for display type t: 768 bytes of palette memory.
int16_t PCXGETLIBPALETTE(int16_t t, GXLIB* lib, const char* name, uint8_t* palette);

// By directory index rather than by name (the library tool reaches every entry this way,
// duplicates included): the entry record with its offset made absolute.
int16_t lib_entry(GXLIB* lib, uint16_t index, GXLIBENTRY* entry);
int16_t pcx_entry_header(GXLIB* lib, const GXLIBENTRY& entry, PCXHEADER* header);
int16_t pcx_entry_virtual(GXLIB* lib, const GXLIBENTRY& entry, GXHEADER* vh, int16_t x, int16_t y);
int16_t pcx_entry_palette(int16_t t, GXLIB* lib, const GXLIBENTRY& entry, uint8_t* palette);
int16_t pcx_entry_image(int16_t vtype, GXLIB* lib, const GXLIBENTRY& entry, GXHEADER* vh,
                        int16_t dtype);

// The kit's verdict on an entry, shared by its readers and the library tool: the reading
// calls the book makes of a picture, in the order it makes them. An entry is sound when every
// step gives gxSUCCESS or a display type; the first code is the verdict.
struct PcxVerdictStep {
  const char* what;  // what the step reads, for a message
  int16_t (*run)(GXLIB* lib, const GXLIBENTRY& entry);
};
extern const PcxVerdictStep kPcxVerdictSteps[];
extern const size_t kPcxVerdictStepCount;
// The first code of the steps above, or gxSUCCESS; `failed_step` (may be null) gets its index.
int16_t pcx_entry_verdict(GXLIB* lib, const GXLIBENTRY& entry, size_t* failed_step = nullptr);

// The open library's own bytes, for tools that copy entries: up to `bytes` from `pos` in the
// file (entry offsets are positions in the file), fewer where the file ends, -1 when the
// library is not open.
long lib_read(GXLIB* lib, uint64_t pos, void* buffer, size_t bytes);
// The library file's length when it was opened, or -1.
long long lib_file_size(const GXLIB* lib);

// Serve the file `name` from memory instead of the disk (fuzzing and tests); a null `data`
// removes it. The bytes must outlive every library opened from them.
void set_memory_file(const char* name, const uint8_t* data, size_t size);

// A file whose bytes are still coming in (the page's picture library while its download
// streams): the first `size` bytes at `data` are in, and all of them once `complete`. A read
// of bytes not yet in calls `wait`, which returns when more may have come (the page naps
// meanwhile), until they are in or the file is complete; the file's size is asked for only
// once it is. The owner may move `data` as it grows; a null `file` removes it.
struct ArrivingFile {
  const uint8_t* data = nullptr;
  size_t size = 0;
  bool complete = false;
  void (*wait)() = nullptr;
};
void set_arriving_file(const char* name, const ArrivingFile* file);

// ---- virtual pictures ---------------------------------------------------------------------

// The largest pixel memory a virtual picture may take: what the largest display type needs.
constexpr uint32_t kMaxVirtualBytes = 1024u * 768u;

int16_t GXCREATEVIRTUAL(int16_t vtype, GXHEADER* vh, int16_t dtype, int16_t width, int16_t height);
int16_t GXDESTROYVIRTUAL(GXHEADER* vh);
// Copies the block (x1, y1)-(x2, y2) of one virtual picture to (x, y) of another; op 0 is the
// plain copy (the only one).
int16_t GXVIRTUALVIRTUAL(GXHEADER* src, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                         GXHEADER* dst, int16_t x, int16_t y, int16_t op);
// Picture width and height kept in the header's bookkeeping.
int virtual_width(const GXHEADER& vh);
int virtual_height(const GXHEADER& vh);
// Pixel value of a virtual picture (planes or bits put together), 0 outside.
uint8_t virtual_pixel(const GXHEADER& vh, int x, int y);
// Every pixel value of a virtual picture, row by row, into `out` (width x height bytes).
void virtual_pixels(const GXHEADER& vh, uint8_t* out);

// ---- the screen ---------------------------------------------------------------------------

int16_t GXSETDISPLAY(int16_t t);  // the layout of the screen; no mode change
int16_t GXGETDISPLAY();           // -1 until one is set
int16_t GXVERIFYDISPLAYTYPE(int16_t t);
int16_t GXSETMODE(int16_t on);    // 1: the type's BIOS mode, 0: text mode
int16_t GXSETPAGE(int16_t page);  // shows that display page
int16_t GXGETPAGE();              // the page shown by the kit's last flip
// Plain copy of a virtual picture from (vx, vy) to the screen rectangle on a display page.
int16_t GXVIRTUALDISPLAY(GXHEADER* vh, int16_t vx, int16_t vy, int16_t x1, int16_t y1, int16_t x2,
                         int16_t y2, int16_t page);
// Copies a screen rectangle of one display page to (x, y) of another.
int16_t GXDISPLAYDISPLAY(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t src_page,
                         int16_t x, int16_t y, int16_t dst_page);
// Loads the palette PCXGETLIBPALETTE made for the current display type.
int16_t GXSETDISPLAYPALETTE(const uint8_t* palette);

// ---- time, keys, random -------------------------------------------------------------------

int16_t GXKEYCHECK(int16_t on);
bool key_check();  // the keyboard watch
// Milliseconds: the tick count of the day x 54.9, refined within the tick by the clock.
int32_t GXGETTIME();
// A pause; with the keyboard watch on, keys pressed meanwhile are dropped and Esc ends it.
int16_t GXDELAY(int32_t ms);
int16_t GXSETRANDOM(uint16_t seed);
int16_t GXRANDOM();  // 0 .. 32767

}  // namespace gx
