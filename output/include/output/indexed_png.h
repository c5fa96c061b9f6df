// The one writer of indexed PNG pictures, for snapshots and for the tools alike: pixel
// values are palette indices, stored at the least bit depth that holds the palette, rows
// unfiltered, compressed at the zlib level asked for; the bytes depend only on the inputs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc {

struct IndexedPicture {
  int width = 0;
  int height = 0;
  const uint8_t* pixels = nullptr;   // width x height palette indices, row by row
  const uint8_t* palette = nullptr;  // `colours` x red, green, blue
  int colours = 0;                   // 1 to 256; every pixel below it
  // The shape of a pixel, width to height, stored as pHYs so that viewers that honour it
  // show the picture as the screen did; 0: square, and no pHYs.
  int aspect_x = 0;
  int aspect_y = 0;
};

// zlib levels: the fastest, for snapshots; and zlib's own default, for files that are kept.
constexpr int kPngFast = 1;
constexpr int kPngSmall = 6;

// The PNG file's bytes, appended to `out`; false, with `error` set, when the picture cannot
// be encoded (a size or palette out of range).
bool encode_indexed_png(const IndexedPicture& picture, int zlib_level, std::vector<uint8_t>* out,
                        std::string* error);

}  // namespace pc
