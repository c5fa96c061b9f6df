// The checks that look at one snapshot: colour numbers at points, over rectangles, in glyphs
// and fill patterns, runs along a row, extents, the palette, and whole or partial screens
// compared with another snapshot, a picture or a baseline.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/scenario.h"

namespace scenarios {

struct PixelContext {
  const std::vector<scenario::Snapshot>* snaps = nullptr;  // the run's, for `same`
  std::filesystem::path dir;                               // the scenario's folder
  // A picture named in a check: a PNG in the scenario's folder or an entry of the run's
  // library; null with *error set when it cannot be had.
  std::function<const scenario::Snapshot*(const std::string& name, std::string* error)> picture;
  bool rebaseline = false;  // `baseline` writes the snapshot instead of comparing
};

bool is_pixel_check(const std::string& keyword);

// Checks one line against `s`: empty when it holds, otherwise what is wrong.
std::string check_pixels(const std::vector<std::string>& words, const scenario::Snapshot& s,
                         const PixelContext& context);

}  // namespace scenarios
