#include "output/indexed_png.h"

#include <png.h>

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace pc {
namespace {

struct Sink {
  std::vector<uint8_t>* out = nullptr;
  char error[128] = {};
};

void on_error(png_structp png, png_const_charp message) {
  auto* sink = static_cast<Sink*>(png_get_error_ptr(png));
  std::snprintf(sink->error, sizeof sink->error, "%s", message);
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

void on_write(png_structp png, png_bytep data, png_size_t bytes) {
  auto* sink = static_cast<Sink*>(png_get_io_ptr(png));
  sink->out->insert(sink->out->end(), data, data + bytes);
}

void on_flush(png_structp) {}

int depth_for(int colours) {
  if (colours <= 2) return 1;
  if (colours <= 4) return 2;
  return colours <= 16 ? 4 : 8;
}

bool indices_fit(const IndexedPicture& p) {
  const size_t count = static_cast<size_t>(p.width) * p.height;
  size_t i = 0;
  if (std::has_single_bit(static_cast<unsigned>(p.colours))) {
    // Every value is below a power of two when no value has a bit above it: one OR a word.
    uint64_t seen = 0;
    for (; i + 8 <= count; i += 8) {
      uint64_t v;
      std::memcpy(&v, p.pixels + i, 8);
      seen |= v;
    }
    const uint8_t high = static_cast<uint8_t>(~(p.colours - 1));
    for (; i < count; ++i) seen |= p.pixels[i];
    return (seen & (0x0101010101010101ull * high)) == 0;
  }
  uint8_t top = 0;
  for (; i < count; ++i) top = std::max(top, p.pixels[i]);
  return top < p.colours;
}

// Eight 4-bit pixels, one a byte, into four bytes: each even byte k of (v << 4 | v >> 8)
// holds pixel k in its high half and pixel k + 1 in its low half.
void pack_eight(const uint8_t* src, uint8_t* dst) {
  uint64_t v;
  std::memcpy(&v, src, 8);
  if constexpr (std::endian::native != std::endian::little) v = __builtin_bswap64(v);
  const uint64_t t = v << 4 | v >> 8;
  dst[0] = static_cast<uint8_t>(t);
  dst[1] = static_cast<uint8_t>(t >> 16);
  dst[2] = static_cast<uint8_t>(t >> 32);
  dst[3] = static_cast<uint8_t>(t >> 48);
}

// Rows packed at `depth` bits a pixel, the leftmost pixel in the highest bits, as PNG has it.
std::vector<uint8_t> packed_rows(const IndexedPicture& p, int depth, size_t row_bytes) {
  if (depth == 8) return {p.pixels, p.pixels + static_cast<size_t>(p.width) * p.height};
  std::vector<uint8_t> rows(row_bytes * p.height, 0);
  const int per_byte = 8 / depth;
  for (int y = 0; y < p.height; ++y) {
    const uint8_t* src = p.pixels + static_cast<size_t>(y) * p.width;
    uint8_t* dst = rows.data() + row_bytes * y;
    int x = 0;
    if (depth == 4) {
      for (; x + 8 <= p.width; x += 8) pack_eight(src + x, dst + x / 2);
    }
    for (; x < p.width; ++x) {
      const int shift = 8 - depth * (x % per_byte + 1);
      dst[x / per_byte] |= static_cast<uint8_t>(src[x] << shift);
    }
  }
  return rows;
}

}  // namespace

bool encode_indexed_png(const IndexedPicture& picture, int zlib_level, std::vector<uint8_t>* out,
                        std::string* error) {
  if (picture.width < 1 || picture.height < 1 || picture.width > 0x7FFF ||
      picture.height > 0x7FFF || picture.colours < 1 || picture.colours > 256) {
    *error = "picture size or palette out of range";
    return false;
  }
  if (!indices_fit(picture)) {
    *error = "a pixel value past the palette";
    return false;
  }
  const int depth = depth_for(picture.colours);
  const size_t row_bytes = (static_cast<size_t>(picture.width) * depth + 7) / 8;
  // Everything with a destructor is made before the encoder's error jump is set: a jump
  // back to it leaves them all in place.
  const std::vector<uint8_t> packed = packed_rows(picture, depth, row_bytes);
  std::vector<png_bytep> rows(static_cast<size_t>(picture.height));
  for (size_t y = 0; y < rows.size(); ++y) {
    rows[y] = const_cast<png_bytep>(packed.data() + row_bytes * y);
  }
  std::vector<png_color> palette(static_cast<size_t>(picture.colours));
  for (size_t i = 0; i < palette.size(); ++i) {
    palette[i] = {picture.palette[3 * i], picture.palette[3 * i + 1], picture.palette[3 * i + 2]};
  }
  Sink sink;
  sink.out = out;
  out->reserve(out->size() + row_bytes * picture.height / 4);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, on_error, on_warning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    *error = sink.error[0] != 0 ? sink.error : "out of memory";
    return false;
  }
  png_set_write_fn(png, &sink, on_write, on_flush);
  // Fixed settings, so that the bytes never depend on the library's defaults.
  png_set_compression_level(png, zlib_level);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
               static_cast<png_uint_32>(picture.height), depth, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette.data(), picture.colours);
  if (picture.aspect_x > 0 && picture.aspect_y > 0) {
    // pHYs counts pixels a unit, so a pixel wider than tall has fewer of them across.
    png_set_pHYs(png, info, static_cast<png_uint_32>(picture.aspect_y),
                 static_cast<png_uint_32>(picture.aspect_x), PNG_RESOLUTION_UNKNOWN);
  }
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace pc
