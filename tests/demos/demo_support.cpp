#include "tests/demos/demo_support.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

#include "gxkit/gxkit.h"
#include "machine/video_card.h"

namespace demotest {

using scenario::Rect;
using scenario::Run;
using scenario::Snapshot;

Run run_book(const std::string& keys) {
  Run run = scenario::run_tessellon({}, keys);
  EXPECT_EQ(run.status, 0) << run.err;
  return run;
}

::testing::AssertionResult screens(const Run& run, size_t first, size_t count, uint8_t mode,
                                   std::vector<const Snapshot*>* out) {
  if (run.snaps.size() < first + count)
    return ::testing::AssertionFailure()
           << "only " << run.snaps.size() << " snapshots, wanted " << first + count;
  out->clear();
  for (size_t i = first; i < first + count; i++) {
    if (run.snaps[i].mode != mode)
      return ::testing::AssertionFailure() << "snapshot " << run.snaps[i].file << " is mode 0x"
                                           << std::hex << int(run.snaps[i].mode);
    out->push_back(&run.snaps[i]);
  }
  return ::testing::AssertionSuccess();
}

std::vector<scenario::TraceEvent> events_after_read(const Run& run, int n) {
  std::vector<scenario::TraceEvent> out;
  int reads = 0;
  for (const auto& e : run.events()) {
    if (reads > n) out.push_back(e);
    if (e.event == "read") reads++;
  }
  return out;
}

::testing::AssertionResult glyph_at(const Snapshot& s, int x, int y, char ch, int scale, uint8_t fg,
                                    int bg) {
  const uint8_t* rows = pc::kFont8x8[static_cast<uint8_t>(ch)];
  for (int r = 0; r < 8 * scale; r++) {
    for (int c = 0; c < 8 * scale; c++) {
      bool set = (rows[r / scale] >> (7 - c / scale)) & 1;
      uint8_t got = s.at(x + c, y + r);
      if (set ? got != fg : (bg >= 0 && got != bg)) {
        scenario::keep_failure(s);
        return ::testing::AssertionFailure()
               << "glyph '" << ch << "' at (" << x << ", " << y << "): pixel (" << x + c << ", "
               << y + r << ") is " << int(got) << ", wanted " << (set ? int(fg) : bg);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult text_at(const Snapshot& s, int x, int y, const std::string& text,
                                   int scale, uint8_t fg, int bg) {
  for (size_t i = 0; i < text.size(); i++) {
    auto r = glyph_at(s, x + static_cast<int>(i) * 8 * scale, y, text[i], scale, fg, bg);
    if (!r) return r << " in \"" << text << "\"";
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult pattern_in(const Snapshot& s, Rect r, const uint8_t pattern[8],
                                      uint8_t fg, uint8_t bg) {
  for (int y = r.y0; y <= r.y1; y++) {
    for (int x = r.x0; x <= r.x1; x++) {
      uint8_t want = ((pattern[y % 8] >> (7 - x % 8)) & 1) ? fg : bg;
      if (s.at(x, y) != want) {
        scenario::keep_failure(s);
        return ::testing::AssertionFailure() << "pattern: pixel (" << x << ", " << y << ") is "
                                             << int(s.at(x, y)) << ", wanted " << int(want);
      }
    }
  }
  return ::testing::AssertionSuccess();
}

std::array<int, 4> extent(const Snapshot& s, uint8_t color, Rect within) {
  std::array<int, 4> e{s.w, s.h, -1, -1};
  for (int y = within.y0; y <= within.y1; y++) {
    for (int x = within.x0; x <= within.x1; x++) {
      if (s.at(x, y) != color) continue;
      e[0] = std::min(e[0], x);
      e[1] = std::min(e[1], y);
      e[2] = std::max(e[2], x);
      e[3] = std::max(e[3], y);
    }
  }
  return e;
}

BookPicture book_picture(const char* name) {
  BookPicture pic;
  gx::GXLIB lib;
  const std::string path = std::string(TESS_BINARY_DIR) + "/iter.gxl";
  if (gx::GXOPENLIB(1, path.c_str(), &lib, nullptr, 0) != 0) {
    ADD_FAILURE() << "cannot open " << path;
    return pic;
  }
  static unsigned char buffer[24576];
  gx::GXSETBUFFER(buffer, sizeof buffer);
  gx::GXHEADER vh;
  if (gx::PCXLIBIMAGE(0, &lib, name, &vh, -1) < 0) {
    ADD_FAILURE() << "cannot decode " << name;
  } else {
    pic.w = gx::virtual_width(vh);
    pic.h = gx::virtual_height(vh);
    pic.px.resize(static_cast<size_t>(pic.w) * pic.h);
    for (int y = 0; y < pic.h; y++)
      for (int x = 0; x < pic.w; x++)
        pic.px[static_cast<size_t>(y) * pic.w + x] = gx::virtual_pixel(vh, x, y);
    gx::PCXFREEIMAGE(&vh);
  }
  gx::GXCLOSELIB(&lib);
  return pic;
}

ChangedLibrary::ChangedLibrary(const char* name12, const char* rename12) {
  std::string pattern = (std::filesystem::temp_directory_path() / "tess-lib-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot make a folder for the library";
    return;
  }
  dir = pattern;
  std::ifstream in(std::string(TESS_BINARY_DIR) + "/iter.gxl", std::ios::binary);
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t n = file.size() < 96 ? 0 : file[94] | (file[95] << 8);
  bool found = false;
  for (size_t i = 0; i < n && 128 + 26 * (i + 1) <= file.size(); i++) {
    uint8_t* entry = &file[128 + 26 * i];
    if (std::memcmp(entry + 1, name12, 12) != 0) continue;
    found = true;
    if (rename12 != nullptr && *rename12 != '\0') {
      std::memcpy(entry + 1, rename12, 12);
    } else {
      const uint32_t offset =
          entry[14] | (entry[15] << 8) | (entry[16] << 16) | (uint32_t(entry[17]) << 24);
      if (offset < file.size()) file[offset] = 0;
    }
  }
  if (!found) ADD_FAILURE() << "no entry " << name12;
  std::ofstream(dir / "iter.gxl", std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

ChangedLibrary::~ChangedLibrary() {
  std::error_code ec;
  if (!dir.empty()) std::filesystem::remove_all(dir, ec);
}

}  // namespace demotest
