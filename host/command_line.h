// Parsing the host command line into Options, and the texts of --help and --version.
#pragma once

#include <string>

#include "host/options.h"

namespace pc {

enum class CommandAction { kRun, kHelp, kVersion };

// False, with a one-line message in *error (without the "tessellon: " prefix), for an unknown
// option, a missing or bad value, or an argument the program does not take.
bool parse_command_line(int argc, char** argv, Options* options, CommandAction* action,
                        std::string* error);

extern const char kHelpText[];
extern const char kVersionText[];

}  // namespace pc
