/*
 * Turns pixels into the bytes of a 16-colour PCX file in two independent steps. to_sixteen_colours
 * reduces a decoded PNG to one colour number a pixel and a 48-byte palette; encode_pcx16 puts such
 * numbers behind a header, splitting each row into four bit planes and packing each plane line
 * with encode_line and put_run. The encoder takes only the low four bits of a pixel, so the
 * numbers must already be 0 to 15.
 */
#include "tools/gxl/pcx_write.h"

#include <cstring>

#include "gxkit/gxkit.h"

namespace gxl {

namespace {

// The standard palette as RGB: EGA colours 0, 1, 2, 3, 4, 5, 20, 7, 56..63.
const uint8_t kStandard[48] = {
    0,  0,   0,   0,   0,   170, 0,   170, 0,  0,   170, 170, 170, 0,   0,   170,
    0,  170, 170, 85,  0,   170, 170, 170, 85, 85,  85,  85,  85,  255, 85,  255,
    85, 85,  255, 255, 255, 85,  85,  255, 85, 255, 255, 255, 85,  255, 255, 255,
};

// A byte with its top two bits set is a count, so a lone value of 0xC0 or more needs a count of 1
// before it: 0xC5 becomes C1 C5, while a lone 0x12 stays one byte.
void put_run(std::vector<uint8_t>* out, uint8_t value, int count) {
  if (count > 1 || value >= 0xC0) out->push_back(static_cast<uint8_t>(0xC0 | count));
  out->push_back(value);
}

// One plane line; runs never cross into the next line, as every PCX reader expects.
void encode_line(const uint8_t* line, int bytes, std::vector<uint8_t>* out) {
  int i = 0;
  while (i < bytes) {
    // Six bits hold the count, hence 63 at most: 80 zero bytes become FF 00 D1 00, runs of 63 and
    // 17.
    int n = 1;
    while (i + n < bytes && n < 63 && line[i + n] == line[i]) ++n;
    put_run(out, line[i], n);
    i += n;
  }
}

}  // namespace

std::vector<uint8_t> encode_pcx16(int width, int height, const std::vector<uint8_t>& pixels,
                                  const uint8_t palette[48], int screen_width, int screen_height) {
  gx::PCXHEADER h;
  h.manuf = 10;
  h.hard = 5;
  h.encod = 1;
  h.bitpx = 1;
  h.x1 = 0;
  h.y1 = 0;
  h.x2 = static_cast<uint16_t>(width - 1);
  h.y2 = static_cast<uint16_t>(height - 1);
  h.hres = static_cast<uint16_t>(screen_width);
  h.vres = static_cast<uint16_t>(screen_height);
  std::memcpy(h.clrma, palette, 48);
  h.nplanes = 4;
  int bplin = (width + 7) / 8;
  // Plane lines are padded to an even length: width 17 needs 3 bytes and gets 4.
  bplin += bplin & 1;
  h.bplin = static_cast<uint16_t>(bplin);
  h.palinfo = 1;
  h.shres = static_cast<uint16_t>(screen_width);
  h.svres = static_cast<uint16_t>(screen_height);

  std::vector<uint8_t> out(sizeof h);
  std::memcpy(out.data(), &h, sizeof h);
  std::vector<uint8_t> line(static_cast<size_t>(bplin));
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = pixels.data() + static_cast<size_t>(y) * width;
    for (int p = 0; p < 4; ++p) {
      // The loop below only sets bits, so the plane before must be cleared first.
      std::fill(line.begin(), line.end(), 0);
      for (int x = 0; x < width; ++x) {
        if ((row[x] >> p) & 1) line[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
      }
      encode_line(line.data(), bplin, &out);
    }
  }
  return out;
}

bool to_sixteen_colours(const PngPicture& png, std::vector<uint8_t>* indices, uint8_t palette[48],
                        std::string* error) {
  const size_t count = static_cast<size_t>(png.width) * png.height;
  std::memset(palette, 0, 48);
  indices->assign(count, 0);
  if (png.indexed) {
    for (size_t i = 0; i < count; ++i) {
      if (png.pixels[i] > 15) {
        *error = "uses palette index " + std::to_string(png.pixels[i]) + "; at most 16 colours";
        return false;
      }
      (*indices)[i] = png.pixels[i];
    }
    // A palette shorter than 16 entries leaves the rest black from the memset; a longer one is
    // cut, which drops no colour in use, as the indices are all below 16.
    std::memcpy(palette, png.palette.data(), std::min<size_t>(48, png.palette.size()));
    return true;
  }
  std::vector<uint32_t> found;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* c = png.pixels.data() + 3 * i;
    const uint32_t rgb = (c[0] << 16) | (c[1] << 8) | c[2];
    size_t k = 0;
    while (k < found.size() && found[k] != rgb) ++k;
    if (k == found.size()) {
      if (found.size() == 16) {
        *error = "has more than 16 colours";
        return false;
      }
      found.push_back(rgb);
    }
    (*indices)[i] = static_cast<uint8_t>(k);
  }
  // Colours that are all standard ones keep their standard numbers.
  uint8_t standard_of[16] = {};
  bool all_standard = true;
  // Stops at the first colour without a standard match, since renumbering needs all of them to
  // have one. White met first and black second are found as 0 and 1, and become 15 and 0.
  for (size_t k = 0; k < found.size() && all_standard; ++k) {
    all_standard = false;
    for (int s = 0; s < 16; ++s) {
      const uint32_t rgb =
          (kStandard[3 * s] << 16) | (kStandard[3 * s + 1] << 8) | kStandard[3 * s + 2];
      if (rgb == found[k]) {
        standard_of[k] = static_cast<uint8_t>(s);
        all_standard = true;
        break;
      }
    }
  }
  if (all_standard) {
    for (uint8_t& v : *indices) v = standard_of[v];
    std::memcpy(palette, kStandard, 48);
    return true;
  }
  for (size_t k = 0; k < found.size(); ++k) {
    palette[3 * k] = static_cast<uint8_t>(found[k] >> 16);
    palette[3 * k + 1] = static_cast<uint8_t>(found[k] >> 8);
    palette[3 * k + 2] = static_cast<uint8_t>(found[k]);
  }
  return true;
}

}  // namespace gxl
