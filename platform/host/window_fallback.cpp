// Stands in for the window back end until it is built, so that headless runs link.
#include <cstdio>

#include "platform/host/options.h"

namespace pc {

__attribute__((weak)) int run_window(const Options& options, ProgramMain program) {
  (void)options;
  (void)program;
  std::fputs("tessellon: this build has no window; use --headless\n", stderr);
  return 1;
}

}  // namespace pc
