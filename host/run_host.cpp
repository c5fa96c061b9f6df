#include "run_host.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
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
#include "installed_data.h"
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

// --backend help: every back end of the build, and whether it can run here or why not.
int list_backends() {
  int width = 0;
  for (const BackendEntry& entry : backends()) {
    width = std::max(width, static_cast<int>(std::strlen(entry.name)));
  }
  for (const BackendEntry& entry : backends()) {
    std::string why;
    const std::string state = entry.available(&why) ? "available" : "unavailable: " + why;
    std::printf("%-*s  %s (%s)\n", width, entry.name, entry.description, state.c_str());
  }
  return 0;
}

std::string no_such_backend(const std::string& name) {
  std::string known;
  for (const BackendEntry& entry : backends()) {
    known += (known.empty() ? "" : ", ") + std::string(entry.name);
  }
  return (name.empty() ? std::string("this build runs on no back end unasked")
                       : "unknown back end '" + name + "'") +
         " (known: " + known + ")";
}

}  // namespace

int run_host(int argc, char** argv, Program program, const std::vector<std::string>& inputs) {
  CommandLine line;
  std::string error;
  if (!parse_command_line(argc, argv, &line, &error)) return usage_error(error);
  if (line.action == CommandAction::kHelp) {
    std::fputs(help_text().c_str(), stdout);
    return 0;
  }
  if (line.action == CommandAction::kVersion) {
    std::fputs(kVersionText, stdout);
    return 0;
  }
  if (line.action == CommandAction::kListBackends) return list_backends();
  Options& options = line.options;
  const BackendEntry* backend =
      options.backend.empty() ? default_backend() : find_backend(options.backend);
  if (backend == nullptr) return usage_error(no_such_backend(options.backend));
  if (!check_backend_options(line, backend->name, &error)) return usage_error(error);
  if (!options.keys_file.empty() && !read_key_file(options.keys_file, &options.keys, &error)) {
    return file_error(error);
  }
  std::vector<ScriptKey> keys;
  ScriptHeader script;
  if (!parse_key_script(options.keys, &keys, &error, &script)) {
    return usage_error("bad key script: " + error);
  }

  const StartingFolder start;
  if (start.fd < 0) {
    return file_error(std::string("cannot open the working folder: ") + std::strerror(errno));
  }
  // An installed book started from a folder without its library reads the installed one.
  if (options.dir.empty() && !inputs.empty()) options.dir = installed_library_folder(inputs[0]);
  std::vector<std::string> read;  // the files the run reads, as seen from the start
  for (const std::string& input : inputs) {
    read.push_back(options.dir.empty() || input.front() == '/' ? input : options.dir + "/" + input);
  }
  if (!options.keys_file.empty()) read.push_back(options.keys_file);
  // Every output checks itself against these as it is opened, and against the others.
  RunInputs claimed;
  if (!claimed.claim(read, start.fd, &error)) return file_error(error);
  if (!backend->available(&error)) {
    std::fprintf(stderr, "tessellon: %s\n", error.c_str());
    return 1;
  }
  const std::string dir = options.dir;
  Session session(machine(), std::move(options), std::move(keys), program);
  // A recording's replay starts at the time of day and the pace it was made at.
  session.set_script_header(script);
  // Every output is opened before the change of folder, and renamed into place from the
  // same starting folder when complete.
  if (!session.open(&error, start.fd)) return file_error(error);
  if (!dir.empty() && ::chdir(dir.c_str()) != 0) {
    return file_error("cannot change to " + escaped(dir) + ": " + std::strerror(errno));
  }
  return backend->run(session);
}

}  // namespace pc
