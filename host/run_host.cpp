#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "command_line.h"
#include "file_checks.h"
#include "headless_backend.h"
#include "host/keyscript.h"
#include "machine/machine.h"
#include "output/message_text.h"
#include "output/output_file.h"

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

// `started` tells whether the program ran, so that outputs of a run that never began are
// dropped rather than completed.
int run_headless(const Options& options, std::vector<ScriptKey> keys, std::FILE* trace,
                 int output_base, ProgramMain program, bool* started) {
  Machine& m = machine();
  HeadlessSettings settings;
  settings.keys = std::move(keys);
  settings.snap_dir = options.snap_dir;
  if (!options.snap_on.empty()) {
    std::string ignored;
    parse_snap_on(options.snap_on, &settings.snap_on, &ignored);  // checked with the options
  }
  settings.wav_path = options.wav_path;
  settings.output_base = output_base;
  HeadlessBackend backend(m, std::move(settings));
  std::string error;
  if (!backend.open(&error)) return file_error(error);
  *started = true;
  m.attach(&backend);
  m.set_start_of_day(options.clock_seconds);
  m.set_trace(trace);

  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  struct sigaction old_int {};
  struct sigaction old_term {};
  struct sigaction old_hup {};
  sigaction(SIGINT, &action, &old_int);
  sigaction(SIGTERM, &action, &old_term);
  sigaction(SIGHUP, &action, &old_hup);

  int status = run_program(program);

  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGTERM, &old_term, nullptr);
  sigaction(SIGHUP, &old_hup, nullptr);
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

  // Relative output paths are taken from the starting folder, through a handle to it, so
  // that --dir never moves them and no path grows longer than given.
  const int start = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (start < 0)
    return file_error(std::string("cannot open the working folder: ") + std::strerror(errno));
  struct CloseStart {
    int fd;
    ~CloseStart() { ::close(fd); }
  } close_start{start};
  std::vector<std::string> read;  // the files the run reads, as seen from the start
  for (const std::string& input : inputs) {
    read.push_back(options.dir.empty() || input.front() == '/' ? input : options.dir + "/" + input);
  }
  if (!options.keys_file.empty() && options.keys_file != "-") read.push_back(options.keys_file);
  if (!check_outputs(options, read, start, &error)) return file_error(error);
  if (!options.headless) {
    // The window opens its outputs after the change of folder.
    for (std::string* path : {&options.wav_path, &options.snap_dir}) {
      std::error_code ec;
      if (!path->empty()) *path = std::filesystem::absolute(*path, ec).string();
    }
  }
  OutputFile trace;
  if (!options.trace_path.empty() && !trace.open(options.trace_path, &error, start)) {
    return file_error(error);
  }
  if (!options.dir.empty() && ::chdir(options.dir.c_str()) != 0) {
    return file_error("cannot change to " + options.dir + ": " + std::strerror(errno));
  }
  int status = 0;
  bool started = true;
  if (options.headless) {
    started = false;
    status = run_headless(options, std::move(keys), trace.stream(), start, program, &started);
  } else {
    machine().set_start_of_day(options.clock_seconds);
    machine().set_trace(trace.stream());
    status = run_window(options, program);
    machine().set_trace(nullptr);
  }
  if (!started) {
    trace.abandon();
  } else if (trace.is_open() && !trace.commit(&error)) {
    status = file_error(error);
  }
  return status;
}

}  // namespace pc
