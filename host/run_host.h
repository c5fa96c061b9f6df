// The host: the command line, the session, and the back end picked from the table.
#pragma once

#include "host/options.h"

namespace pc {

// Parses the command line, builds the session and runs the program on the back end it asks
// for; returns the process exit status (2 for a bad option or key script or an output that
// cannot be written, 3 for a headless run whose script ran out while the program waited).
int run_host(int argc, char** argv, ProgramMain program);

}  // namespace pc
