// The PCX module: entry headers, decoding through the shared read buffer into virtual
// pictures, and the entry's palette converted for a display type.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "gxkit/gxkit.h"
#include "kit_file.h"
#include "kit_internal.h"
#include "library_notice.h"
#include "machine/machine.h"
#include "run_length.h"

namespace gx {

namespace {

constexpr uint16_t kOwnBufferBytes = 4096;
constexpr uint16_t kMinBufferBytes = 2048;
// The decoder keeps this many bytes at the end of the buffer in hand, so that the data byte
// of a run that starts before the refill point is always in the buffer.
constexpr uint32_t kBufferSlack = 10;
constexpr uint8_t kPcxId = 10;

// The read buffer: the kit's own until GXSETBUFFER hands it another one. It belongs to the
// machine, so a reset goes back to the kit's own and forgets a buffer it was lent.
struct ReadBuffer {
  uint8_t own[kOwnBufferBytes] = {};
  uint8_t* data = own;
  uint32_t bytes = kOwnBufferBytes;
};

ReadBuffer& read_buffer() {
  return pc::machine().layers.get<ReadBuffer>();
}

int16_t read_header_at(GXLIB* lib, uint32_t offset, PCXHEADER* out, bool* short_read) {
  uint8_t raw[sizeof(PCXHEADER)];
  const long got = file::read_at(lib->handle, offset, raw, sizeof raw);
  if (got < 0) return gxERR_READ;
  *short_read = got < static_cast<long>(sizeof raw);
  if (!*short_read) std::memcpy(out, raw, sizeof raw);
  return gxSUCCESS;
}

// The entry's PCX header, checked as every reader checks it: 128 bytes, manuf 10.
int16_t verified_header(GXLIB* lib, const GXLIBENTRY& entry, PCXHEADER* out) {
  if (lib == nullptr || !file::valid(lib->handle)) return gxERR_READ;
  bool short_read = false;
  PCXHEADER h;
  const int16_t r = read_header_at(lib, entry.offset, &h, &short_read);
  if (r < 0) return r;
  if (short_read || h.manuf != kPcxId) return gxERR_NOTPCX;
  *out = h;
  return gxSUCCESS;
}

// Run-length decoding through the shared buffer, refilled from the file as the format's
// reader does it. Every byte it hands out is a byte of the file.
class RunReader {
 public:
  RunReader(uint16_t handle, uint32_t entry_offset)
      : g_buffer(read_buffer().data),
        g_buffer_bytes(read_buffer().bytes),
        handle_(handle),
        file_pos_(entry_offset) {}

  int16_t start() {
    const long got = file::read_at(handle_, file_pos_, g_buffer, g_buffer_bytes);
    if (got < 0) return gxERR_READ;
    valid_ = static_cast<uint32_t>(got);
    pos_ = sizeof(PCXHEADER);
    return gxSUCCESS;
  }

  // Hands `count` decoded bytes to `dst`.
  int16_t take(uint8_t* dst, uint32_t count) {
    while (count != 0) {
      if (run_left_ != 0) {
        const uint32_t n = std::min(run_left_, count);
        std::memset(dst, value_, n);
        dst += n;
        run_left_ -= n;
        count -= n;
        continue;
      }
      // Tokens that start before the refill point and lie wholly in the bytes read are decoded
      // straight from the buffer; the token at the refill point goes the careful way.
      const uint32_t refill_at = g_buffer_bytes - kBufferSlack - 1;
      rle::Span span{g_buffer + pos_, dst, count};
      rle::decode_runs(span, g_buffer + std::min(refill_at, valid_), g_buffer + valid_);
      pos_ = static_cast<uint32_t>(span.in - g_buffer);
      dst = span.out;
      count = span.count;
      run_left_ = span.run_left;
      value_ = span.value;
      if (count != 0 && run_left_ == 0) {
        const int16_t r = next_run();
        if (r < 0) return r;
      }
    }
    return gxSUCCESS;
  }

  // Decodes `count` bytes that the picture does not keep.
  int16_t drop(uint32_t count) {
    uint8_t scratch[256];
    while (count != 0) {
      const uint32_t n = std::min<uint32_t>(count, sizeof scratch);
      const int16_t r = take(scratch, n);
      if (r < 0) return r;
      count -= n;
    }
    return gxSUCCESS;
  }

 private:
  int16_t next_run() {
    if (pos_ + 1 >= g_buffer_bytes - kBufferSlack) {
      file_pos_ += pos_;
      const long got = file::read_at(handle_, file_pos_, g_buffer, g_buffer_bytes);
      if (got < 0) return gxERR_READ;
      valid_ = static_cast<uint32_t>(got);
      pos_ = 0;
    }
    if (pos_ >= valid_) return gxERR_READ;  // the picture ends before its last row
    const uint8_t b = g_buffer[pos_++];
    if (b < 0xC0) {
      run_left_ = 1;
      value_ = b;
      return gxSUCCESS;
    }
    if (pos_ >= valid_) return gxERR_READ;
    value_ = g_buffer[pos_++];
    // A count of 0 is 65536: the 16-bit counter is decreased before it is tested.
    run_left_ = (b & 0x3F) == 0 ? 65536u : (b & 0x3Fu);
    return gxSUCCESS;
  }

  uint8_t* const g_buffer;
  const uint32_t g_buffer_bytes;
  uint16_t handle_;
  uint64_t file_pos_;
  uint32_t pos_ = 0;
  uint32_t valid_ = 0;
  uint32_t run_left_ = 0;
  uint8_t value_ = 0;
};

int picture_width(const PCXHEADER& h) {
  return static_cast<int>(h.x2) - static_cast<int>(h.x1) + 1;
}

int picture_height(const PCXHEADER& h) {
  return static_cast<int>(h.y2) - static_cast<int>(h.y1) + 1;
}

// A header whose window is upside down, or whose plane lines cannot hold its width, is not a
// picture: decoding it would read rows that are not there.
bool geometry_sound(const PCXHEADER& h) {
  const long width = picture_width(h);
  const long height = picture_height(h);
  if (width < 1 || height < 1) return false;
  return static_cast<long>(h.bplin) * 8 >= width * h.bitpx;
}

int16_t decode(GXLIB* lib, const GXLIBENTRY& entry, const PCXHEADER& h, GXHEADER* vh, int16_t x,
               int16_t y) {
  if (h.manuf != kPcxId) return gxERR_NOTPCX;
  if (vh == nullptr) return gxERR_NOTVIRTUAL;
  if (h.nplanes == 0 || h.nplanes > vh->nplanes || h.bitpx != vh->bitpx) return gxERR_TYPE;
  if (!geometry_sound(h)) return gxERR_TYPE;
  if (detail::check_virtual(vh) < 0) return gxERR_NOTVIRTUAL;
  const uint32_t ux = static_cast<uint16_t>(x);
  const uint32_t uy = static_cast<uint16_t>(y);
  if (ux > vh->x2 || uy > vh->y2) return gxERR_POSITION;

  uint32_t w = static_cast<uint32_t>(picture_width(h));
  uint32_t rows = static_cast<uint32_t>(picture_height(h));
  if (ux + w - 1 > vh->x2) w = vh->x2 - ux + 1;
  if (uy + rows - 1 > vh->y2) rows = vh->y2 - uy + 1;
  const uint32_t bits = w * h.bitpx;
  const uint32_t m = (bits + 7) / 8;
  const uint32_t k = bits % 8;
  const uint8_t keep = k == 0 ? 0 : static_cast<uint8_t>(0xFFu >> k);  // bits not taken
  const uint32_t first_byte = ux * vh->bitpx / 8;

  RunReader reader(lib->handle, entry.offset);
  int16_t r = reader.start();
  if (r < 0) return r;
  // When the picture's plane lines are the virtual picture's, whole and from its left edge,
  // the rows lie in pixel memory exactly as in the file: one stream decodes them all.
  if (first_byte == 0 && keep == 0 && h.nplanes == vh->nplanes && m == h.bplin && m == vh->bplin) {
    return reader.take(detail::plane_line(*vh, static_cast<int>(uy), 0), rows * vh->nplanes * m);
  }
  for (uint32_t row = 0; row < rows; ++row) {
    for (int p = 0; p < vh->nplanes; ++p) {
      uint8_t* line = detail::plane_line(*vh, static_cast<int>(uy + row), p) + first_byte;
      if (p >= h.nplanes) {
        std::memset(line, 0, m - (keep != 0));
        if (keep != 0) line[m - 1] &= keep;
        continue;
      }
      const uint8_t saved = line[m - 1];
      r = reader.take(line, m);
      if (r == gxSUCCESS) r = reader.drop(h.bplin - m);
      if (keep != 0) line[m - 1] = static_cast<uint8_t>((line[m - 1] & ~keep) | (saved & keep));
      if (r < 0) return r;
    }
  }
  return gxSUCCESS;
}

// The candidates the adapter is tried for, best first, when a picture's own type cannot be
// shown.
int16_t fallback_type(const PCXHEADER& h) {
  static const int16_t kMono[] = {15, 9, 6, 4, 1};
  static const int16_t kFour[] = {0};
  static const int16_t kSixteen[] = {22, 18, 14, 10, 7, 5};
  static const int16_t kTwoFiftySix[] = {26, 25, 23, 21, 19, 17, 16, 13, 11, 8};
  const int16_t* list = nullptr;
  size_t n = 0;
  if (h.nplanes == 1 && h.bitpx == 1) {
    list = kMono, n = std::size(kMono);
  } else if (h.nplanes == 1 && h.bitpx == 2) {
    list = kFour, n = std::size(kFour);
  } else if (h.nplanes == 1 && h.bitpx == 8) {
    list = kTwoFiftySix, n = std::size(kTwoFiftySix);
  } else if ((h.nplanes == 3 || h.nplanes == 4) && h.bitpx == 1) {
    list = kSixteen, n = std::size(kSixteen);
  }
  for (size_t i = 0; i < n; ++i) {
    if (adapter_shows(list[i])) return list[i];
  }
  return gxERR_TYPE;
}

// Opens library entry `name`, hands it to `use` and closes it again; the result is use's, or
// the open's error.
template <class Use>
int16_t with_entry(GXLIB* lib, const char* name, Use use) {
  GXLIBENTRY entry;
  const int16_t handle = GXOPENFILE(lib, name, &entry);
  int16_t r = handle;
  if (handle >= 0) {
    r = use(entry);
    GXCLOSEFILE(lib);
  }
  detail::notice_entry_failure(lib, name, r);
  return r;
}

}  // namespace

int16_t GXSETBUFFER(void* buffer, uint16_t size) {
  if (size == 0 || buffer == nullptr) {
    if (size != 0 && size < kMinBufferBytes) return gxERR_BUFSIZE;
    ReadBuffer& b = read_buffer();
    b.data = b.own;
    b.bytes = kOwnBufferBytes;
    return gxSUCCESS;
  }
  if (size < kMinBufferBytes) return gxERR_BUFSIZE;
  ReadBuffer& b = read_buffer();
  b.data = static_cast<uint8_t*>(buffer);
  b.bytes = size;
  return gxSUCCESS;
}

int16_t pcx_entry_header(GXLIB* lib, const GXLIBENTRY& entry, PCXHEADER* header) {
  PCXHEADER h;
  const int16_t r = verified_header(lib, entry, &h);
  if (r < 0) return r;
  if (header != nullptr) *header = h;
  return gxSUCCESS;
}

int16_t pcx_entry_virtual(GXLIB* lib, const GXLIBENTRY& entry, GXHEADER* vh, int16_t x, int16_t y) {
  PCXHEADER h;
  const int16_t r = verified_header(lib, entry, &h);
  if (r < 0) return r;
  return decode(lib, entry, h, vh, x, y);
}

int16_t PCXVERIFYLIB(GXLIB* lib, const char* name) {
  return PCXGETLIBHEADER(lib, name, nullptr);
}

int16_t PCXGETLIBHEADER(GXLIB* lib, const char* name, PCXHEADER* header) {
  return with_entry(lib, name,
                    [&](const GXLIBENTRY& entry) { return pcx_entry_header(lib, entry, header); });
}

int16_t PCXLIBVIRTUAL(GXLIB* lib, const char* name, GXHEADER* vh, int16_t x, int16_t y) {
  return with_entry(lib, name, [&](const GXLIBENTRY& entry) {
    const int16_t r = pcx_entry_virtual(lib, entry, vh, x, y);
    if (r >= 0) detail::name_picture(vh, entry.name);
    return r;
  });
}

int16_t pcx_entry_image(int16_t vtype, GXLIB* lib, const GXLIBENTRY& entry, GXHEADER* vh,
                        int16_t dtype) {
  if (vh == nullptr) return gxERR_NOTVIRTUAL;
  PCXHEADER h;
  int16_t r = verified_header(lib, entry, &h);
  if (r < 0) return r;
  int16_t t = dtype == -1 ? derive_display_type(h) : dtype;
  if (!adapter_shows(t)) t = fallback_type(h);
  if (t < 0) return t;
  if (!geometry_sound(h)) return gxERR_TYPE;
  const int width = picture_width(h);
  const int height = picture_height(h);
  if (width > INT16_MAX || height > INT16_MAX) return gxERR_NOMEMORY;
  GXHEADER made;
  r = GXCREATEVIRTUAL(vtype, &made, t, static_cast<int16_t>(width), static_cast<int16_t>(height));
  if (r < 0) return r;
  r = decode(lib, entry, h, &made, 0, 0);
  if (r < 0) {
    GXDESTROYVIRTUAL(&made);
    return r;
  }
  *vh = made;
  detail::name_picture(vh, entry.name);
  return t;
}

int16_t PCXLIBIMAGE(int16_t vtype, GXLIB* lib, const char* name, GXHEADER* vh, int16_t dtype) {
  return with_entry(lib, name, [&](const GXLIBENTRY& entry) {
    return pcx_entry_image(vtype, lib, entry, vh, dtype);
  });
}

int16_t PCXFREEIMAGE(GXHEADER* vh) {
  const int16_t r = GXDESTROYVIRTUAL(vh);
  if (r < 0) return r;
  std::memset(static_cast<void*>(vh), 0xFF, sizeof *vh);
  return gxSUCCESS;
}

int16_t pcx_entry_palette(int16_t t, GXLIB* lib, const GXLIBENTRY& entry, uint8_t* palette) {
  if (lib == nullptr || !file::valid(lib->handle)) return gxERR_READ;
  bool short_read = false;
  PCXHEADER h;
  const int16_t r = read_header_at(lib, entry.offset, &h, &short_read);
  if (r < 0) return r;
  if (short_read) return gxERR_READ;
  if (h.hard != 5) return gxERR_VERSION;
  const DisplayType* type = display_type(t);
  if (type == nullptr) return gxERR_RANGE;
  if (palette == nullptr) return gxERR_PALETTE;
  const uint8_t* c = h.clrma;
  switch (type->ptype) {
    case 0:
      return gxSUCCESS;
    case 1:
      palette[0] = c[0] >> 4;
      palette[1] = c[3] >> 5;
      return gxSUCCESS;
    case 2:
      palette[0] = c[0] >> 4;
      return gxSUCCESS;
    case 3: {
      // Two bits per component into the EGA register: bit 2/5 red, 1/4 green, 0/3 blue.
      static const uint8_t kEga[4] = {0x00, 0x20, 0x04, 0x24};
      for (int i = 0; i < 16; ++i) {
        palette[i] = static_cast<uint8_t>(kEga[c[3 * i] >> 6] | (kEga[c[3 * i + 1] >> 6] >> 1) |
                                          (kEga[c[3 * i + 2] >> 6] >> 2));
      }
      palette[16] = 0;  // border
      return gxSUCCESS;
    }
    case 4:
      for (int i = 0; i < 48; ++i) palette[i] = c[i] >> 2;
      return gxSUCCESS;
    case 5: {
      // The marker sits 769 bytes before the entry's end; an entry too short for it has none.
      if (entry.size < 769) return gxERR_PALETTE;
      uint8_t marker = 0;
      const uint64_t at = static_cast<uint64_t>(entry.offset) + entry.size - 769;
      const long got = file::read_at(lib->handle, at, &marker, 1);
      if (got < 0) return gxERR_READ;
      if (got < 1 || (marker != 12 && marker != 10)) return gxERR_PALETTE;
      uint8_t raw[768];
      if (file::read_at(lib->handle, at + 1, raw, sizeof raw) != static_cast<long>(sizeof raw)) {
        return gxERR_READ;
      }
      for (int i = 0; i < 768; ++i) palette[i] = marker == 12 ? raw[i] >> 2 : raw[i];
      return gxSUCCESS;
    }
    default:
      return gxERR_PALETTE;
  }
}

int16_t PCXGETLIBPALETTE(int16_t t, GXLIB* lib, const char* name, uint8_t* palette) {
  return with_entry(lib, name, [&](const GXLIBENTRY& entry) {
    return pcx_entry_palette(t, lib, entry, palette);
  });
}

namespace {

int16_t verdict_header(GXLIB* lib, const GXLIBENTRY& entry) {
  PCXHEADER h;
  return verified_header(lib, entry, &h);
}

int16_t verdict_picture(GXLIB* lib, const GXLIBENTRY& entry) {
  GXHEADER vh;
  const int16_t t = pcx_entry_image(0, lib, entry, &vh, -1);
  if (t >= 0) PCXFREEIMAGE(&vh);
  return t;
}

// The palette for the type the picture is shown as, as the book reads it before showing.
int16_t verdict_palette(GXLIB* lib, const GXLIBENTRY& entry) {
  PCXHEADER h;
  int16_t r = verified_header(lib, entry, &h);
  if (r < 0) return r;
  int16_t t = derive_display_type(h);
  if (!adapter_shows(t)) t = fallback_type(h);
  if (t < 0) return t;
  uint8_t palette[768];
  return pcx_entry_palette(t, lib, entry, palette);
}

}  // namespace

const PcxVerdictStep kPcxVerdictSteps[] = {
    {"header", verdict_header},
    {"picture", verdict_picture},
    {"palette", verdict_palette},
};
const size_t kPcxVerdictStepCount = sizeof kPcxVerdictSteps / sizeof kPcxVerdictSteps[0];

int16_t pcx_entry_verdict(GXLIB* lib, const GXLIBENTRY& entry, size_t* failed_step) {
  for (size_t i = 0; i < kPcxVerdictStepCount; ++i) {
    const int16_t r = kPcxVerdictSteps[i].run(lib, entry);
    if (r < 0) {
      if (failed_step != nullptr) *failed_step = i;
      return r;
    }
  }
  return gxSUCCESS;
}

}  // namespace gx
