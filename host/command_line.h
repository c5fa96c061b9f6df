// Parsing the host command line into Options, and the texts of --help and --version.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/options.h"

namespace pc {

// In rising precedence: when several are asked for, the last in this list is done.
enum class CommandAction { kRun, kVersion, kListBackends, kHelp };

// An option given that only one back end takes.
struct BackendOption {
  const char* option;
  const char* backend;
};

struct CommandLine {
  Options options;
  CommandAction action = CommandAction::kRun;
  std::vector<BackendOption> backend_options;  // in the order given
};

// False, with a one-line message in *error (without the "tessellon: " prefix), for an unknown
// option, a missing or bad value, two names for the back end, or an argument the program does
// not take.
bool parse_command_line(int argc, char** argv, CommandLine* line, std::string* error);

// False, with a one-line message, when an option given belongs to a back end other than
// `backend`: an option the run would silently do without is refused instead.
bool check_backend_options(const CommandLine& line, std::string_view backend, std::string* error);

// The --help text; its "Options:" part comes from the table the parser reads.
const std::string& help_text();

extern const char kVersionText[];

}  // namespace pc
