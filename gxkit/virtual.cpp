// Virtual pictures: making and releasing them, and copies between them.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "gxkit/gxkit.h"
#include "kit_internal.h"
#include "machine/machine.h"

namespace gx {

namespace {

constexpr uint8_t kVirtualVersion = 150;

// Pixel memory the kit has handed out, with its size: a header is only trusted when its
// pointer is one of these and its rows fit, so a stale or forged header cannot make the kit
// free or write memory that is not a picture's.
// The table belongs to the machine: a reset frees every picture, as switching off did.
struct Taken {
  std::map<const uint8_t*, uint32_t> blocks;
  // The block found last: an effect asks about the same picture for every cell.
  const uint8_t* last = nullptr;
  uint32_t last_bytes = 0;
  Taken() = default;
  Taken(const Taken&) = delete;
  Taken& operator=(const Taken&) = delete;
  ~Taken() {
    for (auto& [memory, bytes] : blocks) std::free(const_cast<uint8_t*>(memory));
  }
};

struct PictureNames {
  std::map<const uint8_t*, std::string> by_memory;
};

std::map<const uint8_t*, uint32_t>& taken() {
  return pc::machine().layers.get<Taken>().blocks;
}

// The size of the block the kit handed out at `memory`; 0 when it handed out none there.
uint32_t taken_bytes(const uint8_t* memory) {
  Taken& t = pc::machine().layers.get<Taken>();
  if (memory == t.last) return t.last_bytes;
  auto it = t.blocks.find(memory);
  if (it == t.blocks.end()) return 0;
  t.last = it->first;
  t.last_bytes = it->second;
  return it->second;
}

void put_word(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

uint32_t get_word(const uint8_t* p) {
  return p[0] | (p[1] << 8);
}

}  // namespace

namespace detail {

void name_picture(const GXHEADER* vh, const char* entry) {
  if (vh == nullptr || vh->vptr == nullptr) return;
  // The library pads the name to eight characters and the extension to three.
  std::string name;
  for (size_t i = 0; i < sizeof(GXLIBENTRY::name) && entry[i] != '\0'; ++i) {
    if (entry[i] != ' ') name.push_back(entry[i]);
  }
  pc::machine().layers.get<PictureNames>().by_memory[vh->vptr] = name;
}

void forget_picture(const uint8_t* memory) {
  pc::machine().layers.get<PictureNames>().by_memory.erase(memory);
}

void tell_shown(const GXHEADER* vh) {
  const auto& names = pc::machine().layers.get<PictureNames>().by_memory;
  if (const auto it = names.find(vh->vptr); it != names.end()) {
    pc::machine().screen_text.showed(it->second);
  }
}

int16_t check_virtual(const GXHEADER* vh) {
  if (vh == nullptr || vh->id != kVirtualMark || vh->vptr == nullptr) return gxERR_NOTVIRTUAL;
  const uint32_t bytes = taken_bytes(vh->vptr);
  if (bytes == 0) return gxERR_NOTVIRTUAL;
  if (vh->nplanes == 0 || vh->bitpx == 0) return gxERR_NOTVIRTUAL;
  const uint64_t rows = static_cast<uint64_t>(vh->y2) + 1;
  const uint64_t need = static_cast<uint64_t>(vh->bplin) * vh->nplanes * rows;
  const uint64_t row_bits = (static_cast<uint64_t>(vh->x2) + 1) * vh->bitpx;
  if (need > bytes || static_cast<uint64_t>(vh->bplin) * 8 < row_bits) {
    return gxERR_NOTVIRTUAL;
  }
  return gxSUCCESS;
}

}  // namespace detail

int16_t GXCREATEVIRTUAL(int16_t vtype, GXHEADER* vh, int16_t dtype, int16_t width, int16_t height) {
  if (vh == nullptr) return gxERR_NOTVIRTUAL;
  if (vtype < 0 || vtype > 2) return gxERR_MEMKIND;
  const DisplayType* t = display_type(dtype);
  if (t == nullptr) return gxERR_RANGE;
  if (width < 1 || height < 1) return gxERR_NOMEMORY;
  uint32_t bplin = (static_cast<uint32_t>(width) * t->bitpx + 7) / 8;
  bplin += bplin & 1;
  const uint64_t bytes = static_cast<uint64_t>(bplin) * t->nplanes * static_cast<uint32_t>(height);
  if (bytes > kMaxVirtualBytes) return gxERR_NOMEMORY;
  // Expanded memory and the kit's memory manager are conventional memory here. The contents
  // start cleared so that every run sees the same pictures.
  auto* memory = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(bytes), 1));
  if (memory == nullptr) return gxERR_NOMEMORY;
  taken()[memory] = static_cast<uint32_t>(bytes);

  GXHEADER h;
  h.id = kVirtualMark;
  h.version = kVirtualVersion;
  h.encode = 0;
  h.dtype = dtype;
  h.x1 = h.y1 = 0;
  h.x2 = static_cast<uint16_t>(width - 1);
  h.y2 = static_cast<uint16_t>(height - 1);
  h.hres = static_cast<uint16_t>(t->width);
  h.vres = static_cast<uint16_t>(t->height);
  h.nplanes = t->nplanes;
  h.bitpx = t->bitpx;
  h.bplin = static_cast<uint16_t>(bplin);
  h.vtype = static_cast<uint16_t>(vtype);
  h.vptr = memory;
  h.ptype = t->ptype;
  h.pptr = nullptr;
  put_word(h.reserved, static_cast<uint32_t>(width));
  put_word(h.reserved + 2, static_cast<uint32_t>(height));
  *vh = h;
  return gxSUCCESS;
}

int16_t GXDESTROYVIRTUAL(GXHEADER* vh) {
  if (vh == nullptr || vh->id != kVirtualMark) return gxERR_NOTVIRTUAL;
  auto it = taken().find(vh->vptr);
  if (it == taken().end()) return gxERR_NOTVIRTUAL;
  Taken& t = pc::machine().layers.get<Taken>();
  if (t.last == vh->vptr) t.last = nullptr;
  detail::forget_picture(vh->vptr);
  std::free(vh->vptr);
  taken().erase(it);
  vh->id = 0;
  vh->vptr = nullptr;
  return gxSUCCESS;
}

int virtual_width(const GXHEADER& vh) {
  return static_cast<int>(get_word(vh.reserved));
}

int virtual_height(const GXHEADER& vh) {
  return static_cast<int>(get_word(vh.reserved + 2));
}

uint8_t virtual_pixel(const GXHEADER& vh, int x, int y) {
  if (detail::check_virtual(&vh) < 0) return 0;
  if (x < 0 || y < 0 || x > vh.x2 || y > vh.y2) return 0;
  if (vh.bitpx == 8) return detail::plane_line(vh, y, 0)[x];
  uint8_t value = 0;
  for (int p = vh.nplanes - 1; p >= 0; --p) {
    const uint8_t* line = detail::plane_line(vh, y, p);
    const uint32_t bit = static_cast<uint32_t>(x) * vh.bitpx;
    const uint8_t bits =
        static_cast<uint8_t>(detail::get_bits(line, bit, vh.bitpx) >> (8 - vh.bitpx));
    value = static_cast<uint8_t>((value << vh.bitpx) | bits);
  }
  return value;
}

void virtual_pixels(const GXHEADER& vh, uint8_t* out) {
  const int w = virtual_width(vh);
  const int h = virtual_height(vh);
  if (vh.nplanes != 4 || vh.bitpx != 1 || detail::check_virtual(&vh) < 0) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) out[static_cast<size_t>(y) * w + x] = virtual_pixel(vh, x, y);
    return;
  }
  // Four 1-bit planes, the layout of every 16-colour picture: eight pixels a plane byte.
  const size_t bytes = static_cast<size_t>(w + 7) / 8;
  std::vector<uint8_t> row(bytes * 8);
  for (int y = 0; y < h; ++y) {
    const uint8_t* planes[4];
    for (int p = 0; p < 4; ++p) planes[p] = detail::plane_line(vh, y, p);
    uint8_t* dst = out + static_cast<size_t>(y) * w;
    if (w % 8 == 0) {
      pc::planes_to_indices(planes, bytes, dst);
    } else {
      pc::planes_to_indices(planes, bytes, row.data());
      std::memcpy(dst, row.data(), static_cast<size_t>(w));
    }
  }
}

int16_t GXVIRTUALVIRTUAL(GXHEADER* src, int16_t x1, int16_t y1, int16_t x2, int16_t y2,
                         GXHEADER* dst, int16_t x, int16_t y, int16_t op) {
  if (detail::check_virtual(src) < 0 || detail::check_virtual(dst) < 0) {
    return gxERR_NOTVIRTUAL;
  }
  if (src->nplanes != dst->nplanes || src->bitpx != dst->bitpx) return gxERR_TYPE;
  if (op != 0) return gxERR_RANGE;
  const uint32_t sx = static_cast<uint16_t>(x1), sy = static_cast<uint16_t>(y1);
  const uint32_t dx = static_cast<uint16_t>(x), dy = static_cast<uint16_t>(y);
  if (sx > src->x2 || sy > src->y2 || dx > dst->x2 || dy > dst->y2) return gxERR_POSITION;
  uint32_t ex = std::min<uint32_t>(static_cast<uint16_t>(x2), src->x2);
  uint32_t ey = std::min<uint32_t>(static_cast<uint16_t>(y2), src->y2);
  if (ex < sx || ey < sy) return gxSUCCESS;
  const uint32_t w = std::min(ex - sx + 1, dst->x2 - dx + 1);
  const uint32_t h = std::min(ey - sy + 1, dst->y2 - dy + 1);
  const uint32_t bits = w * src->bitpx;
  // Copies within one picture go through a row of their own, bottom up when moving down.
  const bool same = src->vptr == dst->vptr;
  std::vector<uint8_t> row(same ? src->bplin + 1u : 0u);
  for (uint32_t i = 0; i < h; ++i) {
    const uint32_t r = same && dy > sy ? h - 1 - i : i;
    for (int p = 0; p < src->nplanes; ++p) {
      const uint8_t* from = detail::plane_line(*src, static_cast<int>(sy + r), p);
      uint8_t* to = detail::plane_line(*dst, static_cast<int>(dy + r), p);
      if (same) {
        detail::copy_bits(from, sx * src->bitpx, row.data(), 0, bits);
        detail::copy_bits(row.data(), 0, to, dx * dst->bitpx, bits);
      } else {
        detail::copy_bits(from, sx * src->bitpx, to, dx * dst->bitpx, bits);
      }
    }
  }
  return gxSUCCESS;
}

}  // namespace gx
