/*
 * Decodes a PNG into a PngPicture, keeping libpng's longjmp error handling apart from the C++
 * objects. read_png opens the file, checks the signature and calls read_core, which fills a
 * RawRead; only after a full success does the caller's picture change. RawRead carries the size
 * check in and the pixels or the error text out. Its two buffers are allocated in read_core but
 * freed in read_png, whichever way the decoding ends.
 */
#include "tools/gxl/png_io.h"

#include "tools/gxl/input_file.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

namespace gxl {

namespace {

struct File {
  std::FILE* f = nullptr;
  ~File() {
    if (f != nullptr) std::fclose(f);
  }
};

// Replaces libpng's default handler, which prints warnings to stderr.
void on_warning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp, so the reading and writing cores touch only plain
// memory that the callers own; the C++ objects are filled once they have returned.
struct RawRead {
  uint32_t width = 0;
  uint32_t height = 0;
  bool indexed = false;
  uint8_t* pixels = nullptr;  // malloc'd
  size_t row_bytes = 0;
  uint8_t palette[768] = {};
  int colours = 0;
  png_bytep* rows = nullptr;  // malloc'd
  SizeRefusal refuse = nullptr;
  char error[192] = {};
};

// libpng requires that an error handler never return; the jump lands at the setjmp in read_core.
// The message is cut to fit the buffer.
void raw_error(png_structp png, png_const_charp message) {
  auto* raw = static_cast<RawRead*>(png_get_error_ptr(png));
  std::snprintf(raw->error, sizeof raw->error, "%s", message);
  png_longjmp(png, 1);
}

bool read_core(std::FILE* f, RawRead* raw) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, raw, raw_error, on_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::snprintf(raw->error, sizeof raw->error, "out of memory");
    return false;
  }
  // png and info are not changed between here and a later jump, so their values still hold when
  // control comes back; pixels and rows are left for read_png to free.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, f);
  // read_png has already consumed the eight signature bytes.
  png_set_sig_bytes(png, 8);
  // Text and profile chunks are never used; none may make the reader take much memory.
  png_set_chunk_malloc_max(png, 1 << 20);
  png_read_info(png, info);
  raw->width = png_get_image_width(png, info);
  raw->height = png_get_image_height(png, info);
  if (raw->width == 0 || raw->height == 0 || raw->width > 32767 || raw->height > 32767) {
    std::snprintf(raw->error, sizeof raw->error, "picture size out of range");
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  if (raw->refuse != nullptr) {
    const std::string why = raw->refuse(raw->width, raw->height);
    if (!why.empty()) {
      std::snprintf(raw->error, sizeof raw->error, "%s", why.c_str());
      png_destroy_read_struct(&png, &info, nullptr);
      return false;
    }
  }
  const int type = png_get_color_type(png, info);
  const int depth = png_get_bit_depth(png, info);
  raw->indexed = type == PNG_COLOR_TYPE_PALETTE;
  if (raw->indexed) {
    // Spreads 1, 2 and 4-bit indices to one byte a pixel without scaling them.
    if (depth < 8) png_set_packing(png);
    png_colorp plte = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &plte, &count) != 0) {
      raw->colours = count > 256 ? 256 : count;
      for (int i = 0; i < raw->colours; ++i) {
        raw->palette[3 * i] = plte[i].red;
        raw->palette[3 * i + 1] = plte[i].green;
        raw->palette[3 * i + 2] = plte[i].blue;
      }
    }
  } else {
    // These steps bring grey, 16-bit and alpha pictures to three bytes a pixel; alpha is dropped,
    // not blended.
    if (depth == 16) png_set_strip_16(png);
    if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_strip_alpha(png);
  }
  // Must follow the transformations above, because the row size asked for next has to include
  // them: a 100-pixel RGBA row counts 300 bytes, not 400.
  png_read_update_info(png, info);
  raw->row_bytes = png_get_rowbytes(png, info);
  raw->pixels = static_cast<uint8_t*>(std::malloc(raw->row_bytes * raw->height));
  raw->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * raw->height));
  if (raw->pixels == nullptr || raw->rows == nullptr) {
    std::snprintf(raw->error, sizeof raw->error, "out of memory");
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  // png_read_image needs all the row pointers at once, as an interlaced picture is filled over
  // several passes.
  for (uint32_t y = 0; y < raw->height; ++y) raw->rows[y] = raw->pixels + y * raw->row_bytes;
  png_read_image(png, raw->rows);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

bool read_png(const std::string& path, SizeRefusal refuse, PngPicture* out, std::string* error) {
  File file;
  file.f = open_input(path, error);
  if (file.f == nullptr) return false;
  uint8_t sig[8] = {};
  if (std::fread(sig, 1, 8, file.f) != 8 || png_sig_cmp(sig, 0, 8) != 0) {
    *error = "not a PNG file";
    return false;
  }
  RawRead raw;
  raw.refuse = refuse;
  const bool ok = read_core(file.f, &raw);
  bool result = false;
  if (!ok) {
    *error = raw.error[0] ? raw.error : "cannot be read";
  } else {
    const size_t per_pixel = raw.indexed ? 1 : 3;
    // Rows must have no spare bytes at the end, since to_sixteen_colours steps through the pixels
    // without regard to rows.
    if (raw.row_bytes != raw.width * per_pixel) {
      *error = "unexpected PNG layout";
    } else {
      PngPicture pic;
      pic.width = static_cast<int>(raw.width);
      pic.height = static_cast<int>(raw.height);
      pic.indexed = raw.indexed;
      pic.pixels.assign(raw.pixels, raw.pixels + raw.row_bytes * raw.height);
      // colours stays 0 for an RGB picture, which leaves the palette empty.
      pic.palette.assign(raw.palette, raw.palette + 3 * raw.colours);
      *out = std::move(pic);
      result = true;
    }
  }
  std::free(raw.pixels);
  std::free(raw.rows);
  return result;
}

}  // namespace gxl
