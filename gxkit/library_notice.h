// Telling the user once what is wrong with a picture library the program reads: the book
// goes on as on DOS, its pictures missing, but never in silence.
#pragma once

#include <cstdint>

#include "gxkit/gxkit.h"

namespace gx::detail {

// GXOPENLIB of `name` failed with `code`.
void notice_open_failure(const char* name, int16_t code);
// A picture call for entry `entry` of the library ended with `code`; told when the code is
// about the library's bytes.
void notice_entry_failure(const GXLIB* lib, const char* entry, int16_t code);

}  // namespace gx::detail
