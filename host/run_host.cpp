#include "run_host.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "backends/backend_table.h"
#include "command_line.h"
#include "file_checks.h"
#include "host/keyscript.h"
#include "host/session.h"
#include "machine/machine.h"
#include "output/message_text.h"

namespace pc {
namespace {

// Messages echo arguments and file names: shown escaped, never as raw bytes.
int usage_error(const std::string& message) {
  std::fprintf(stderr, "tessellon: %s; try --help\n", escaped(message).c_str());
  return 2;
}

int file_error(const std::string& message) {
  std::fprintf(stderr, "tessellon: %s\n", escaped(message).c_str());
  return 2;
}

// The folder the run started in, held open so that relative outputs are taken from it
// whatever --dir does, and however deep it lies.
struct StartingFolder {
  int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  StartingFolder() = default;
  StartingFolder(const StartingFolder&) = delete;
  StartingFolder& operator=(const StartingFolder&) = delete;
  ~StartingFolder() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

int run_host(int argc, char** argv, ProgramMain program, const std::vector<std::string>& inputs) {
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
  if (!options.keys_file.empty() && !read_key_file(options.keys_file, &options.keys, &error)) {
    return file_error(error);
  }
  std::vector<ScriptKey> keys;
  if (!parse_key_script(options.keys, &keys, &error)) {
    return usage_error("bad key script: " + error);
  }

  const StartingFolder start;
  if (start.fd < 0) {
    return file_error(std::string("cannot open the working folder: ") + std::strerror(errno));
  }
  std::vector<std::string> read;  // the files the run reads, as seen from the start
  for (const std::string& input : inputs) {
    read.push_back(options.dir.empty() || input.front() == '/' ? input : options.dir + "/" + input);
  }
  if (!options.keys_file.empty() && options.keys_file != "-") read.push_back(options.keys_file);
  if (!check_outputs(options, read, start.fd, &error)) return file_error(error);
  const BackendEntry* backend = find_backend(options.headless ? "headless" : "window");
  if (backend == nullptr || !backend->available(&error)) {
    std::fprintf(stderr, "tessellon: %s\n",
                 backend == nullptr ? "this build has no such back end" : error.c_str());
    return 1;
  }
  const std::string dir = options.dir;
  Session session(machine(), std::move(options), std::move(keys), program);
  // Every output is opened before the change of folder, and renamed into place from the
  // same starting folder when complete.
  if (!session.open(&error, start.fd)) return file_error(error);
  if (!dir.empty() && ::chdir(dir.c_str()) != 0) {
    return file_error("cannot change to " + dir + ": " + std::strerror(errno));
  }
  return backend->run(session);
}

}  // namespace pc
