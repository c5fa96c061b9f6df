// The library tool's commands, callable in-process (the fuzz target drives them so).
#pragma once

#include <string>
#include <vector>

namespace gxl {

// Runs one command line without the program name ("list", "iter.gxl"); returns the exit
// status: 0, 1 for a fault, 2 for a usage error.
int run(const std::vector<std::string>& argv);

}  // namespace gxl
