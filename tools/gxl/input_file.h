// Reading gxl's inputs whole: regular files only (a FIFO or a device could block or never
// end), no larger than a limit the caller sets, checked by what was read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gxl {

// False, with the reason in `error` (without the file's name), when the file cannot be
// opened, is not a regular file, or holds more than `limit` bytes.
bool read_input(const std::string& path, uint64_t limit, std::vector<uint8_t>* out,
                std::string* error);
// An open regular file for the PNG reader, or null with the reason in `error`.
std::FILE* open_input(const std::string& path, std::string* error);

}  // namespace gxl
