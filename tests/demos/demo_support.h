// Shared checks of the demonstration scenarios: the program run headless from the start
// through the menu into one demonstration and back, and pixel checks against the glyphs of
// the graphics library's font and its 8x8 fill patterns.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scenario.h"

namespace demotest {

// Runs the program with `keys` (every key a plain one, so snapshot i is the screen shown at
// the wait that key i answers) and checks that it ended through Esc in the menu.
scenario::Run run_book(const std::string& keys);

// The snapshots first..first+count-1 of a run, checked to exist and to be in `mode`.
::testing::AssertionResult screens(const scenario::Run& run, size_t first, size_t count,
                                   uint8_t mode, std::vector<const scenario::Snapshot*>* out);

// The fixture of a suite that looks at one run of the program: `Suite::keys()` gives the key
// script; the run is made before the suite's first test and dropped after its last.
template <class Suite>
class BookRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { run_ = new scenario::Run(run_book(Suite::keys())); }
  static void TearDownTestSuite() {
    delete run_;
    run_ = nullptr;
  }
  // The snapshots first..first+count-1 of the run, expected to exist and be in `mode`.
  static std::vector<const scenario::Snapshot*> shots(size_t first, size_t count, uint8_t mode) {
    std::vector<const scenario::Snapshot*> out;
    EXPECT_TRUE(screens(*run_, first, count, mode, &out));
    return out;
  }
  // Snapshot i alone; null when it is missing or in another mode.
  static const scenario::Snapshot* shot(size_t i, uint8_t mode) {
    const auto out = shots(i, 1, mode);
    return out.empty() ? nullptr : out[0];
  }
  inline static scenario::Run* run_ = nullptr;
};

// Every trace event after the n-th key read of the run (counted from 0), in order. Emulated
// time stands still while nothing waits, so order, not time, tells the stages apart.
std::vector<scenario::TraceEvent> events_after_read(const scenario::Run& run, int n);

// The glyph of `ch` at size `scale` with its upper-left corner at (x, y): every set pixel has
// colour `fg`, every clear pixel `bg` (bg < 0: clear pixels are not looked at).
::testing::AssertionResult glyph_at(const scenario::Snapshot& s, int x, int y, char ch, int scale,
                                    uint8_t fg, int bg);
// A text of glyphs side by side, as outtextxy lays it.
::testing::AssertionResult text_at(const scenario::Snapshot& s, int x, int y,
                                   const std::string& text, int scale, uint8_t fg, int bg);

// Every pixel of `r` shows the 8x8 pattern laid on the screen grid: `fg` where its bit is
// set, `bg` where it is clear.
::testing::AssertionResult pattern_in(const scenario::Snapshot& s, scenario::Rect r,
                                      const uint8_t pattern[8], uint8_t fg, uint8_t bg);

// The smallest rectangle {left, top, right, bottom} that holds every pixel of `color`
// inside `within`.
std::array<int, 4> extent(const scenario::Snapshot& s, uint8_t color, scenario::Rect within);

// A picture of the book's own library (build/iter.gxl), decoded by the kit in the test.
struct BookPicture {
  int w = 0;
  int h = 0;
  std::vector<uint8_t> px;  // colour numbers, w * h
  uint8_t at(int x, int y) const { return px[static_cast<size_t>(y) * w + x]; }
};
BookPicture book_picture(const char* name);

// A folder of its own holding a copy of the book's library in which the entry named `name12`
// (stored form, "PALAD3  .PCX") is renamed to `rename12` or, when that is empty, has its
// first byte (the PCX mark) damaged. Removed with the object.
struct ChangedLibrary {
  std::filesystem::path dir;
  ChangedLibrary(const char* name12, const char* rename12);
  ~ChangedLibrary();
  ChangedLibrary(const ChangedLibrary&) = delete;
  ChangedLibrary& operator=(const ChangedLibrary&) = delete;
};

}  // namespace demotest
