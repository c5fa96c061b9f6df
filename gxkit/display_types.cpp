// The display types the kit knows, the adapter's share of them, and the type a PCX header
// asks for.
#include "gxkit/gxkit.h"

namespace gx {

namespace {

// name, BIOS mode, bits, width, height, bytes a line, planes, pages, page bytes, palette type
const DisplayType kTypes[kDisplayTypes] = {
    {"CGA 320x200x4       ", 0x04, 2, 320, 200, 80, 1, 1, 0, 1},
    {"CGA 640x200x2       ", 0x06, 1, 640, 200, 80, 1, 1, 0, 2},
    {"EGA 320x200x16      ", 0x0D, 1, 320, 200, 40, 4, 8, 8192, 3},
    {"EGA 640x200x16      ", 0x0E, 1, 640, 200, 80, 4, 4, 16384, 3},
    {"EGA 640x350x2       ", 0x0F, 1, 640, 350, 80, 1, 2, 32768, 0},
    {"EGA 640x350x16      ", 0x10, 1, 640, 350, 80, 4, 2, 32768, 3},
    {"VGA 640x480x2       ", 0x11, 1, 640, 480, 80, 1, 1, 0, 0},
    {"VGA 640x480x16      ", 0x12, 1, 640, 480, 80, 4, 1, 0, 4},
    {"VGA 320x200x256     ", 0x13, 8, 320, 200, 320, 1, 1, 0, 5},
    {"Hercules 720x348x2  ", -1, 1, 720, 348, 90, 1, 2, 32768, 0},
    {"Tseng 800x600x16    ", 0x29, 1, 800, 600, 100, 4, 1, 0, 4},
    {"Tseng 640x350x256   ", 0x2D, 8, 640, 350, 640, 1, 1, 0, 5},
    {"Tseng 640x480x256   ", 0x2E, 8, 640, 480, 640, 1, 1, 0, 5},
    {"Tseng 800x600x256   ", 0x30, 8, 800, 600, 800, 1, 1, 0, 5},
    {"Paradise 800x600x16 ", 0x58, 1, 800, 600, 100, 4, 1, 0, 4},
    {"Paradise 800x600x2  ", 0x59, 1, 800, 600, 100, 1, 1, 0, 0},
    {"Paradise 640x400x256", 0x5E, 8, 640, 400, 640, 1, 1, 0, 5},
    {"Paradise 640x480x256", 0x5F, 8, 640, 480, 640, 1, 1, 0, 5},
    {"Video7 800x600x16   ", 0x16, 1, 800, 600, 100, 4, 1, 0, 4},
    {"Video7 640x400x256  ", 0x1A, 8, 640, 400, 640, 1, 1, 0, 5},
    {"Video7 640x480x256  ", 0x1B, 8, 640, 480, 640, 1, 1, 0, 5},
    {"Video7 800x600x256  ", 0x1D, 8, 800, 600, 800, 1, 1, 0, 5},
    {"ATI 800x600x16      ", 0x54, 1, 800, 600, 100, 4, 1, 0, 4},
    {"ATI 640x400x256     ", 0x61, 8, 640, 400, 640, 1, 1, 0, 5},
    {"ATI 640x480x256     ", 0x62, 8, 640, 480, 640, 1, 1, 0, 5},
    {"ATI 800x600x256     ", 0x63, 8, 800, 600, 800, 1, 1, 0, 5},
    {"Tseng 1024x768x256  ", 0x38, 8, 1024, 768, 1024, 1, 1, 0, 5},
};

// The emulated adapter is a plain VGA: the CGA, EGA and standard VGA modes, types 0 to 8.
// Super-VGA and Hercules types are never shown; pictures asking for them fall back.
constexpr bool kAdapterShows[kDisplayTypes] = {
    true,  true,  true,  true,  true,  true,  true,  true,  true,
    false, false, false, false, false, false, false, false, false,
    false, false, false, false, false, false, false, false, false,
};

struct SizeRule {
  int width;
  int height;
  int16_t type;
};

// The base type of each size; this adapter is none of the Paradise, Video7 or ATI boards
// whose variants the table also knows.
const SizeRule kMono[] = {
    {640, 200, 1}, {640, 350, 4}, {640, 480, 6}, {720, 348, 9}, {800, 600, 15}};
const SizeRule kFourColour[] = {{320, 200, 0}};
const SizeRule kSixteen[] = {
    {320, 200, 2}, {640, 200, 3}, {640, 350, 5}, {640, 480, 7}, {800, 600, 10}};
const SizeRule kTwoFiftySix[] = {{320, 200, 8},  {640, 350, 11}, {640, 400, 16},
                                 {640, 480, 12}, {800, 600, 13}, {1024, 768, 26}};

template <size_t N>
int16_t match(const SizeRule (&rules)[N], int width, int height) {
  for (const SizeRule& r : rules) {
    if (r.width == width && r.height == height) return r.type;
  }
  return -1;
}

}  // namespace

const DisplayType* display_type(int16_t t) {
  if (t < 0 || t >= kDisplayTypes) return nullptr;
  return &kTypes[t];
}

bool adapter_shows(int16_t t) {
  return t >= 0 && t < kDisplayTypes && kAdapterShows[t];
}

int16_t derive_display_type(const PCXHEADER& h) {
  const int planes = h.nplanes == 3 ? 4 : h.nplanes;
  const int width = static_cast<int>(h.x2) - static_cast<int>(h.x1) + 1;
  const int height = static_cast<int>(h.y2) - static_cast<int>(h.y1) + 1;
  const int sizes[3][2] = {{h.hres, h.vres}, {h.shres, h.svres}, {width, height}};
  for (const auto& s : sizes) {
    int16_t t = -1;
    if (planes == 1 && h.bitpx == 1) {
      t = match(kMono, s[0], s[1]);
    } else if (planes == 1 && h.bitpx == 2) {
      t = match(kFourColour, s[0], s[1]);
    } else if (planes == 4 && h.bitpx == 1) {
      t = match(kSixteen, s[0], s[1]);
    } else if (planes == 1 && h.bitpx == 8) {
      t = match(kTwoFiftySix, s[0], s[1]);
    } else {
      return gxERR_TYPE;
    }
    if (t >= 0) return t;
  }
  return gxERR_TYPE;
}

int16_t GXVERIFYDISPLAYTYPE(int16_t t) {
  return adapter_shows(t) ? gxSUCCESS : gxERR_TYPE;
}

}  // namespace gx
