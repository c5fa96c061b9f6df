// Pixel checks of the demonstration tests against the glyphs of the graphics library's font.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/support/scenario.h"

namespace demotest {

// The glyph of `ch` at size `scale` with its upper-left corner at (x, y): every set pixel has
// colour `fg`, every clear pixel `bg` (bg < 0: clear pixels are not looked at).
::testing::AssertionResult glyph_at(const scenario::Snapshot& s, int x, int y, char ch, int scale,
                                    uint8_t fg, int bg);
// A text of glyphs side by side, as outtextxy lays it.
::testing::AssertionResult text_at(const scenario::Snapshot& s, int x, int y,
                                   const std::string& text, int scale, uint8_t fg, int bg);

}  // namespace demotest
