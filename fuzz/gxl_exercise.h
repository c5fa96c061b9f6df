// gxl's own reading paths run over one input, through real files as gxl reads them: the
// input as a library (list, verify, extract of its first entry as PCX and as PNG) and as a
// PNG to turn into a PCX. Outputs go to /dev/null. The fuzz target and the regression test
// share it.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/gxl/commands.h"

namespace gxlfuzz {

constexpr const char* kWorkFiles[] = {"/null.pcx", "/null.png", "/input.gxl", "/input.png"};

// The folder, made once per process and removed at its exit; a plain array, so that it
// outlives every destructor the exit runs.
inline const char* work_folder() {
  static char dir[] = "/tmp/gxl-fuzz-XXXXXX";
  static const bool made = [] {
    if (::mkdtemp(dir) == nullptr) std::abort();
    // Outputs are written in place on a device; these names give them the suffix gxl
    // reads the output format from.
    for (const char* name : {"/null.pcx", "/null.png"}) {
      if (::symlink("/dev/null", (std::string(dir) + name).c_str()) != 0) std::abort();
    }
    std::atexit([] {
      for (const char* name : kWorkFiles) ::unlink((std::string(dir) + name).c_str());
      ::rmdir(dir);
    });
    return true;
  }();
  (void)made;
  return dir;
}

inline void exercise_gxl(const uint8_t* data, size_t size) {
  const std::string dir = work_folder();
  for (const char* name : {"/input.gxl", "/input.png"}) {
    std::FILE* f = std::fopen((dir + name).c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  const std::string lib = dir + "/input.gxl";
  gxl::run({"list", lib});
  gxl::run({"verify", lib});
  gxl::run({"extract", lib, "*.*", dir + "/null.pcx"});
  gxl::run({"extract", lib, "*.*", dir + "/null.png"});
  gxl::run({"pcx", dir + "/input.png", dir + "/null.pcx"});
}

}  // namespace gxlfuzz
