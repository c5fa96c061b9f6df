// The host: the command line, the session, and the back end picked from the table.
#pragma once

#include <string>
#include <vector>

#include "host/options.h"

namespace pc {

// Parses the command line, builds the session and runs the program on the back end it asks
// for; returns the process exit status (2 for a bad option or key script or an output that
// cannot be written, 3 for a headless run whose script ran out while the program waited).
// `inputs` are the files the program reads, relative to its working folder: no output may
// be one of them.
int run_host(int argc, char** argv, Program program,
             const std::vector<std::string>& inputs = {});

}  // namespace pc
