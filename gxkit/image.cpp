// Images with a transparent colour: a virtual picture with a mask of the pixels that are
// drawn, put onto a display page so that what lies under its transparent pixels stays.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "gxkit/effects.h"
#include "kit_internal.h"
#include "machine/machine.h"

namespace gx {

namespace {

uint32_t mask_number(const FXIMAGE& image) {
  uint32_t n = 0;
  std::memcpy(&n, image.reserved, sizeof n);
  return n;
}

// The mask of a made image whose picture is still the one it was made from; null otherwise.
const detail::FxMask* image_mask(const FXIMAGE* image) {
  if (image == nullptr || image->id != kImageMark) return nullptr;
  auto& masks = detail::fx_state().masks;
  const auto it = masks.find(mask_number(*image));
  if (it == masks.end()) return nullptr;
  return &it->second;
}

// Puts `count` pixels of one plane line: where a mask bit is set the source bit replaces
// the screen's, elsewhere the screen keeps its own.
void put_masked(const uint8_t* src, const uint8_t* mask, uint32_t count, uint8_t* dst,
                uint32_t dst_bit) {
  uint32_t done = 0;
  while (done < count) {
    const uint32_t at = dst_bit + done;
    const uint32_t shift = at & 7;
    const uint32_t n = std::min(8 - shift, count - done);
    const uint8_t span = static_cast<uint8_t>((0xFFu >> shift) & ~(0xFFu >> (shift + n)));
    const uint8_t m = static_cast<uint8_t>((detail::get_bits(mask, done, n) >> shift) & span);
    const uint8_t v = static_cast<uint8_t>(detail::get_bits(src, done, n) >> shift);
    uint8_t& d = dst[at >> 3];
    d = static_cast<uint8_t>((d & ~m) | (v & m));
    done += n;
  }
}

}  // namespace

int16_t FXSETKEYCOLOR(int16_t color) {
  const DisplayType* t = display_type(GXGETDISPLAY());
  const int bits = t != nullptr ? t->nplanes * t->bitpx : 4;
  const uint32_t colors = 1u << std::min(bits, 8);
  detail::fx_state().key_color =
      static_cast<int16_t>(static_cast<uint32_t>(static_cast<uint16_t>(color)) & (colors - 1));
  return gxSUCCESS;
}

int16_t FXGETKEYCOLOR() {
  return detail::fx_state().key_color;
}

int16_t FXCREATEIMAGE(FXIMAGE* image, GXHEADER* vh, int16_t vtype) {
  if (image == nullptr) return fxERR_NOTIMAGE;
  if (vtype < 0 || vtype > 2) return gxERR_MEMKIND;
  if (detail::check_virtual(vh) < 0) return gxERR_NOTVIRTUAL;
  if (vh->bitpx != 1) return gxERR_TYPE;
  detail::FxState& fx = detail::fx_state();
  detail::FxMask mask;
  mask.width = vh->x2 + 1;
  mask.height = vh->y2 + 1;
  mask.row_bytes = (static_cast<uint32_t>(mask.width) + 7) / 8;
  mask.pixels = vh->vptr;
  mask.bits.assign(static_cast<size_t>(mask.row_bytes) * mask.height, 0);
  const uint32_t key = static_cast<uint16_t>(fx.key_color);
  for (int y = 0; y < mask.height; ++y) {
    uint8_t* out = mask.bits.data() + static_cast<size_t>(y) * mask.row_bytes;
    for (uint32_t i = 0; i < mask.row_bytes; ++i) {
      // A bit stays "like the key" while every plane agrees with the key's bit there.
      uint8_t like_key = 0xFF;
      for (int p = 0; p < vh->nplanes; ++p) {
        const uint8_t plane = detail::plane_line(*vh, y, p)[i];
        like_key &= static_cast<uint8_t>(((key >> p) & 1) != 0 ? plane : ~plane);
      }
      if ((key >> vh->nplanes) != 0) like_key = 0;  // a key no pixel value reaches
      out[i] = static_cast<uint8_t>(~like_key);
    }
  }
  const uint32_t number = fx.next_mask++;
  fx.masks[number] = std::move(mask);
  FXIMAGE made;
  made.id = kImageMark;
  made.kcolor = fx.key_color;
  made.xormask = vh;
  std::memcpy(made.reserved, &number, sizeof number);
  *image = made;
  return gxSUCCESS;
}

int16_t FXPUTIMAGE(FXIMAGE* image, int16_t x, int16_t y, int16_t page) {
  pc::Machine& m = pc::machine();
  m.service();
  const detail::FxMask* mask = image_mask(image);
  if (mask == nullptr) return fxERR_NOTIMAGE;
  const GXHEADER* vh = image->xormask;
  if (detail::check_virtual(vh) < 0 || vh->vptr != mask->pixels || vh->x2 + 1 != mask->width ||
      vh->y2 + 1 != mask->height) {
    return gxERR_NOTVIRTUAL;
  }
  const DisplayType* t = display_type(GXGETDISPLAY());
  if (t == nullptr) return gxERR_RANGE;
  if (t->bios_mode < 0 || m.video.mode().bios_mode != t->bios_mode) return gxERR_MODE;
  if (t->bitpx != 1 || vh->bitpx != 1) return gxERR_TYPE;
  if (page < 0 || page >= t->pages) return gxERR_PAGE;
  const uint32_t sx = static_cast<uint16_t>(x), sy = static_cast<uint16_t>(y);
  const uint32_t width = static_cast<uint32_t>(t->width);
  const uint32_t height = static_cast<uint32_t>(t->height);
  if (sx >= width || sy >= height) return gxERR_POSITION;
  const uint32_t w = std::min<uint32_t>(static_cast<uint32_t>(mask->width), width - sx);
  const uint32_t h = std::min<uint32_t>(static_cast<uint32_t>(mask->height), height - sy);
  static const uint8_t kZeros[pc::VideoCard::kPlaneBytes / 8] = {};
  {
    std::lock_guard<std::mutex> hold(m.video.lock());
    for (uint32_t row = 0; row < h; ++row) {
      const uint8_t* bits = mask->bits.data() + static_cast<size_t>(row) * mask->row_bytes;
      const uint32_t offset = static_cast<uint32_t>(page) * t->page_bytes +
                              (sy + row) * static_cast<uint32_t>(t->bytes_per_line);
      if (offset + static_cast<uint32_t>(t->bytes_per_line) > pc::VideoCard::kPlaneBytes) break;
      for (int p = 0; p < t->nplanes; ++p) {
        // Planes the picture lacks draw as 0, as the plain copy does.
        const uint8_t* src =
            p < vh->nplanes ? detail::plane_line(*vh, static_cast<int>(row), p) : kZeros;
        put_masked(src, bits, w, m.video.plane(p) + offset, sx);
      }
    }
  }
  m.drew();
  return gxSUCCESS;
}

int16_t FXDESTROYIMAGE(FXIMAGE* image) {
  if (image_mask(image) == nullptr) return fxERR_NOTIMAGE;
  detail::fx_state().masks.erase(mask_number(*image));
  image->id = 0;
  std::memset(image->reserved, 0, sizeof image->reserved);
  return gxSUCCESS;
}

}  // namespace gx
