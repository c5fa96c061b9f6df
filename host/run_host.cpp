#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "headless_backend.h"
#include "command_line.h"
#include "host/keyscript.h"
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

void on_stop_signal(int signal) {
  request_headless_stop(signal);
}

// Runs the program to its end on this thread and returns its status.
int run_program(ProgramMain program) {
  try {
    return program();
  } catch (const ProgramExit& end) {
    return end.status;
  }
}

int run_headless(const Options& options, std::vector<ScriptKey> keys, std::FILE* trace,
                 ProgramMain program) {
  Machine& m = machine();
  HeadlessSettings settings;
  settings.keys = std::move(keys);
  settings.snap_dir = options.snap_dir;
  if (!options.snap_on.empty()) {
    std::string ignored;
    parse_snap_on(options.snap_on, &settings.snap_on, &ignored);  // checked with the options
  }
  settings.wav_path = options.wav_path;
  HeadlessBackend backend(m, std::move(settings));
  std::string error;
  if (!backend.open(&error)) return file_error(error);
  m.attach(&backend);
  m.set_start_of_day(options.clock_seconds);
  m.set_trace(trace);

  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  struct sigaction old_int {};
  struct sigaction old_term {};
  sigaction(SIGINT, &action, &old_int);
  sigaction(SIGTERM, &action, &old_term);

  int status = run_program(program);

  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGTERM, &old_term, nullptr);
  std::fflush(stdout);
  m.backend().program_exit(status);
  if (trace != nullptr) m.trace("exit %d", status);
  // Output the run was asked for and could not write is a failed run, whatever the program
  // returned.
  if (!backend.finish(&error)) status = file_error(error);
  m.set_trace(nullptr);
  m.attach(nullptr);
  return status;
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
  std::FILE* trace = nullptr;
  if (!options.trace_path.empty()) {
    trace = std::fopen(options.trace_path.c_str(), "w");
    if (trace == nullptr) {
      return file_error("cannot write " + options.trace_path + ": " + std::strerror(errno));
    }
  }
  int status = 0;
  if (options.headless) {
    status = run_headless(options, std::move(keys), trace, program);
  } else {
    machine().set_start_of_day(options.clock_seconds);
    machine().set_trace(trace);
    status = run_window(options, program);
    machine().set_trace(nullptr);
  }
  if (trace != nullptr) {
    const bool written = std::ferror(trace) == 0;
    if (std::fclose(trace) != 0 || !written) {
      status = file_error("cannot write " + options.trace_path);
    }
  }
  return status;
}

}  // namespace pc
