// Small picture libraries written by the tests, so that every pixel the program shows is
// known exactly.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/scenario.h"

namespace shelltest {

struct Picture {
  std::string name;  // entry name as the program asks for it, e.g. "menu2.pcx"
  int w = 0;
  int h = 0;
  std::function<uint8_t(int x, int y)> pixel;  // colour 0..15
};

// A version-5, 4-plane, 1-bit, run-length encoded PCX file of the picture.
std::vector<uint8_t> pcx_bytes(const Picture& picture);

// An image library holding the pictures in the order given, as bytes or as a file.
std::vector<uint8_t> library_bytes(const std::vector<Picture>& pictures);
void write_library(const std::filesystem::path& file, const std::vector<Picture>& pictures);

// Runs the program headless in a folder of its own whose iter.gxl holds `pictures`.
scenario::Run run_on_library(const std::vector<Picture>& pictures,
                             const std::vector<std::string>& args, const std::string& keys,
                             scenario::RunOptions options = {});

}  // namespace shelltest
