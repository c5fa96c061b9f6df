// Build-time tool: turns two console fonts (PSF1 or PSF2, gzip-compressed) into the glyph
// tables of the emulated PC, placed at code page 437 positions through each font's unicode
// table.
//
//   tess_fontgen FONT8.psf.gz FONT16.psf.gz OUT.cpp
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// Unicode of each code page 437 position 0x00..0xFF (0: no glyph).
constexpr uint16_t kCp437[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B,
    0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2,
    0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0,
    0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// One parsed font. Row r of glyph g starts at bitmaps[(g * height + r) * bytes_per_row]. Several
// characters may share a glyph, but a character keeps the first glyph that claims it, since the
// map is filled with emplace. parse_psf adds to the map without clearing it, so each file needs a
// fresh Font.
struct Font {
  int glyphs = 0;
  int height = 0;
  int width = 0;
  int bytes_per_row = 0;
  std::vector<uint8_t> bitmaps;      // glyphs * height * bytes_per_row
  std::map<uint32_t, int> glyph_of;  // unicode -> glyph index
};

// Appends the unpacked contents of the file to out in pieces of up to 16 KiB. zlib passes a file
// that is not compressed through unchanged, so a plain PSF file works too.
bool read_gz(const char* path, std::vector<uint8_t>& out) {
  gzFile f = gzopen(path, "rb");
  if (f == nullptr) return false;
  uint8_t chunk[16384];
  int n = 0;
  while ((n = gzread(f, chunk, sizeof chunk)) > 0) out.insert(out.end(), chunk, chunk + n);
  // The loop ends on 0 at the end of the data and on a negative count after an error, so the last
  // count tells the two apart.
  const bool ok = n == 0;
  gzclose(f);
  return ok;
}

// Little-endian read without a bounds check: the caller must know that at + 3 lies inside d. The
// top byte is widened before its shift because a byte of 0x80 or more shifted by 24 would not fit
// an int.
uint32_t le32(const std::vector<uint8_t>& d, size_t at) {
  return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (uint32_t{d[at + 3]} << 24);
}

// Decodes one UTF-8 sequence at d[i]; advances i. Returns 0xFFFFFFFF when malformed.
uint32_t next_utf8(const std::vector<uint8_t>& d, size_t& i) {
  // The caller guarantees i < d.size(). The lead byte is consumed even when it is invalid, so a
  // loop around this function keeps moving forward.
  const uint8_t b = d[i++];
  int extra = 0;
  uint32_t cp = 0;
  if (b < 0x80) return b;
  // The lead byte's high bits give the number of bytes to follow, its low bits the start of the
  // code point. For E2 98 BA, 0xE2 leaves 2 with two bytes to come; 0x98 makes that 0x98 and 0xBA
  // makes it 0x263A.
  if ((b & 0xE0) == 0xC0) {
    extra = 1;
    cp = b & 0x1F;
  } else if ((b & 0xF0) == 0xE0) {
    extra = 2;
    cp = b & 0x0F;
  } else if ((b & 0xF8) == 0xF0) {
    extra = 3;
    cp = b & 0x07;
  } else {
    return 0xFFFFFFFF;
  }
  for (int k = 0; k < extra; ++k) {
    // A byte that is no continuation is left unread, so an end marker right after a broken
    // sequence is still seen by parse_psf.
    if (i >= d.size() || (d[i] & 0xC0) != 0x80) return 0xFFFFFFFF;
    cp = (cp << 6) | (d[i++] & 0x3F);
  }
  return cp;
}

// Tells the two formats apart by their first bytes, copies the bitmaps, then walks the unicode
// table behind them, which lists the characters of glyph 0, glyph 1 and so on in order. On failure
// error is set and font may already be partly filled.
bool parse_psf(const std::vector<uint8_t>& d, Font& font, std::string& error) {
  size_t table = 0;
  bool has_table = false;
  if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
    const uint8_t mode = d[2];
    font.glyphs = (mode & 1) ? 512 : 256;
    font.height = d[3];
    font.width = 8;
    font.bytes_per_row = 1;
    const size_t body = 4;
    table = body + static_cast<size_t>(font.glyphs) * font.height;
    if (d.size() < table) return error = "truncated glyphs", false;
    font.bitmaps.assign(d.begin() + body, d.begin() + static_cast<std::ptrdiff_t>(table));
    has_table = (mode & 6) != 0;
    if (has_table) {
      size_t i = table;
      // A table that ends early is no error: the glyphs it does not reach just get no characters.
      for (int g = 0; g < font.glyphs && i + 1 < d.size(); ++g) {
        bool in_sequence = false;
        while (i + 1 < d.size()) {
          const uint16_t u = static_cast<uint16_t>(d[i] | (d[i + 1] << 8));
          i += 2;
          if (u == 0xFFFF) break;
          // 0xFFFE opens sequences of several code points that together select the glyph. No
          // single character stands for them, so everything from here to the 0xFFFF ending this
          // glyph's list is passed over.
          if (u == 0xFFFE) in_sequence = true;
          if (!in_sequence) font.glyph_of.emplace(u, g);
        }
      }
    }
  } else if (d.size() >= 32 && le32(d, 0) == 0x864AB572u) {
    const uint32_t header = le32(d, 8);
    const uint32_t flags = le32(d, 12);
    font.glyphs = static_cast<int>(le32(d, 16));
    const uint32_t charsize = le32(d, 20);
    font.height = static_cast<int>(le32(d, 24));
    font.width = static_cast<int>(le32(d, 28));
    font.bytes_per_row = (font.width + 7) / 8;
    // A count or height too large for an int turns negative in the casts above and is caught here.
    // charsize must match because glyph_rows computes offsets from height and bytes_per_row: an
    // 8x16 font needs 16, a 9x16 font 32.
    if (font.glyphs <= 0 || font.glyphs > 65536 || font.height <= 0 || font.height > 64 ||
        charsize != static_cast<uint32_t>(font.height * font.bytes_per_row)) {
      return error = "bad PSF2 header", false;
    }
    // The bitmaps start where the header says, not at a fixed 32, so a longer header is stepped
    // over.
    table = header + static_cast<size_t>(font.glyphs) * charsize;
    if (d.size() < table) return error = "truncated glyphs", false;
    font.bitmaps.assign(d.begin() + header, d.begin() + static_cast<std::ptrdiff_t>(table));
    has_table = (flags & 1) != 0;
    if (has_table) {
      size_t i = table;
      for (int g = 0; g < font.glyphs && i < d.size(); ++g) {
        bool in_sequence = false;
        while (i < d.size()) {
          // 0xFF and 0xFE cannot occur in UTF-8, so testing for them before decoding cannot
          // mistake a character for a marker.
          if (d[i] == 0xFF) {
            ++i;
            break;
          }
          if (d[i] == 0xFE) {
            ++i;
            in_sequence = true;
            continue;
          }
          const uint32_t cp = next_utf8(d, i);
          if (!in_sequence && cp != 0xFFFFFFFF) font.glyph_of.emplace(cp, g);
        }
      }
    }
  } else {
    return error = "not a PSF font", false;
  }
  if (!has_table) {
    // Without a unicode table the font is taken to be laid out in code page order.
    for (int c = 0; c < 256 && c < font.glyphs; ++c) font.glyph_of.emplace(kCp437[c], c);
  }
  return true;
}

// The glyph rows of code page position c, `rows` high and 8 wide (left-aligned); blank
// where the font lacks the character.
std::vector<uint8_t> glyph_rows(const Font& font, int c, int rows) {
  std::vector<uint8_t> out(static_cast<size_t>(rows), 0);
  // The 0 at position 0 means no glyph, so it must not reach the lookup, where a font could have a
  // glyph for U+0000.
  if (c == 0) return out;
  const auto it = font.glyph_of.find(kCp437[c]);
  if (it == font.glyph_of.end()) return out;
  const size_t base = static_cast<size_t>(it->second) * font.height * font.bytes_per_row;
  // A font of another height is centred vertically.
  const int skip = (font.height - rows) / 2;
  // A 14-row font in 16 rows gives skip -1: rows 0 and 15 fall outside the font and stay blank. A
  // 16-row font in 8 rows gives skip 4, which keeps its rows 4 to 11.
  for (int r = 0; r < rows; ++r) {
    const int src = r + skip;
    if (src < 0 || src >= font.height) continue;
    // Only the first byte of a font row is taken, which holds its leftmost eight pixels.
    out[static_cast<size_t>(r)] =
        font.bitmaps[base + static_cast<size_t>(src) * font.bytes_per_row];
  }
  return out;
}

// Writes a complete array definition, one line per code page position, so the array index is the
// character code and the second index the pixel row from the top.
void write_table(std::FILE* out, const char* name, const Font& font, int rows) {
  std::fprintf(out, "const uint8_t %s[256][%d] = {\n", name, rows);
  for (int c = 0; c < 256; ++c) {
    std::fprintf(out, "    {");
    const auto g = glyph_rows(font, c, rows);
    for (int r = 0; r < rows; ++r)
      std::fprintf(out, "%s0x%02X", r ? ", " : "", g[static_cast<size_t>(r)]);
    std::fprintf(out, "},  // 0x%02X\n", c);
  }
  std::fprintf(out, "};\n\n");
}

// Reads and parses in one step and reports any failure itself, so main only has to choose the exit
// status.
bool load(const char* path, Font& font) {
  std::vector<uint8_t> data;
  if (!read_gz(path, data)) {
    std::fprintf(stderr, "tess_fontgen: cannot read %s\n", path);
    return false;
  }
  std::string error;
  if (!parse_psf(data, font, error)) {
    std::fprintf(stderr, "tess_fontgen: %s: %s\n", path, error.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: tess_fontgen FONT8.psf.gz FONT16.psf.gz OUT.cpp\n");
    return 2;
  }
  Font font8;
  Font font16;
  if (!load(argv[1], font8) || !load(argv[2], font16)) return 1;
  // In this range the character code, the code page position and the unicode value are equal, so c
  // can be looked up directly. A gap elsewhere only leaves a blank glyph.
  for (int c = 0x20; c < 0x7F; ++c) {
    if (font8.glyph_of.count(c) == 0 || font16.glyph_of.count(c) == 0) {
      std::fprintf(stderr, "tess_fontgen: a font lacks ASCII character 0x%02X\n", c);
      return 1;
    }
  }
  // Written beside the target and renamed, so a failed run never leaves a half table.
  const std::string temp = std::string(argv[3]) + ".tmp";
  std::FILE* out = std::fopen(temp.c_str(), "w");
  if (out == nullptr) {
    std::fprintf(stderr, "tess_fontgen: cannot write %s\n", argv[3]);
    return 1;
  }
  std::fprintf(out, "// Generated by tess_fontgen from %s and %s.\n", argv[1], argv[2]);
  std::fprintf(out, "#include \"machine/video_card.h\"\n\nnamespace pc {\n\n");
  write_table(out, "kFont8x8", font8, 8);
  write_table(out, "kFont8x16", font16, 16);
  std::fprintf(out, "}  // namespace pc\n");
  // Buffered text may fail to reach the disk only at the close, so the rename waits for a
  // successful fclose.
  const bool ok = std::fclose(out) == 0 && std::rename(temp.c_str(), argv[3]) == 0;
  if (!ok) std::fprintf(stderr, "tess_fontgen: cannot write %s\n", argv[3]);
  return ok ? 0 : 1;
}
