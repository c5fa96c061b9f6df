#include "run_host.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "backends/backend_table.h"
#include "command_line.h"
#include "host/keyscript.h"
#include "host/session.h"
#include "machine/machine.h"

namespace pc {
namespace {

int usage_error(const std::string& message) {
  std::fprintf(stderr, "tessellon: %s; try --help\n", message.c_str());
  return 2;
}

int file_error(const std::string& message) {
  std::fprintf(stderr, "tessellon: %s\n", message.c_str());
  return 2;
}

}  // namespace

int run_host(int argc, char** argv, ProgramMain program) {
  Options options;
  CommandAction action = CommandAction::kRun;
  std::string error;
  if (!parse_command_line(argc, argv, &options, &action, &error)) return usage_error(error);
  if (action == CommandAction::kHelp) {
    std::fputs(kHelpText, stdout);
    return 0;
  }
  if (action == CommandAction::kVersion) {
    std::fputs(kVersionText, stdout);
    return 0;
  }
  std::vector<ScriptKey> keys;
  if (!parse_key_script(options.keys, &keys, &error)) {
    return usage_error("bad key script: " + error);
  }

  // Output paths are taken as given, before --dir moves the working folder.
  for (std::string* path : {&options.wav_path, &options.snap_dir, &options.trace_path}) {
    std::error_code ec;
    if (!path->empty()) *path = std::filesystem::absolute(*path, ec).string();
  }
  if (!options.dir.empty() && ::chdir(options.dir.c_str()) != 0) {
    return file_error("cannot change to " + options.dir + ": " + std::strerror(errno));
  }
  const BackendEntry* backend = find_backend(options.headless ? "headless" : "window");
  if (backend == nullptr || !backend->available(&error)) {
    std::fprintf(stderr, "tessellon: %s\n",
                 backend == nullptr ? "this build has no such back end" : error.c_str());
    return 1;
  }
  Session session(machine(), std::move(options), std::move(keys), program);
  if (!session.open(&error)) return file_error(error);
  return backend->run(session);
}

}  // namespace pc
