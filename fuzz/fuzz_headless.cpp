// libFuzzer target: the whole program headless under a key script made from the input, with
// every output writer on (snapshots, trace, WAV) into the same folders run after run, so an
// older run's snapshots are replaced each time. Each input runs the program as loaded afresh,
// as a process of its own would: a crash is then the input's own, and replays alone.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "dos/program_data.h"
#include "fuzz/headless_script.h"
#include "host/run_host.h"

namespace tess {
int main();
}  // namespace tess

namespace {

// The run's folder, removed at the process's exit; a plain array, so that it outlives every
// destructor the exit runs.
const char* work_folder() {
  static char dir[] = "/tmp/tess-fuzz-XXXXXX";
  static const bool made = [] {
    if (::mkdtemp(dir) == nullptr) std::abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(dir, ignored);
    });
    return true;
  }();
  (void)made;
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string dir = work_folder();
  std::vector<std::string> args = {
      "tessellon", "--headless",   "--keys",  headlessfuzz::script_of(data, size),
      "--snap",    dir + "/snap",  "--trace", dir + "/trace.txt",
      "--dir",     TESS_BINARY_DIR};
  if (!headlessfuzz::has_long_delay(data, size)) {
    args.push_back("--wav");
    args.push_back(dir + "/out.wav");
  }
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // --dir moves the process; the fuzzer's own paths are relative to where it started.
  static const int start = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  pc::run_host(static_cast<int>(args.size()), argv.data(), {&tess::main, &dos::load_program_data},
               {"iter.gxl"});
  if (::fchdir(start) != 0) std::abort();
  return 0;
}
