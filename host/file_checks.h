// What the host checks of the files a run names, before anything is written: no output is
// an input or another output, and the key script file is read whole.
#pragma once

#include <string>
#include <vector>

#include "host/options.h"

namespace pc {

// False, with one line, when an output (--trace, --wav, --snap and what it holds) is the
// same file as an input or as another output. `inputs` are paths taken from `base`, as are
// the outputs.
bool check_outputs(const Options& options, const std::vector<std::string>& inputs, int base,
                   std::string* error);

// The key script of --keys-file: the file's text, or standard input's for "-". Any file
// that can be read to its end will do, a pipe included.
bool read_key_file(const std::string& path, std::string* text, std::string* error);

}  // namespace pc
