// One scenario from start to end: its folder and library set up, the program run once
// headless, every check made in file order and each failure reported with its line; the
// snapshots that fail a check are kept under the failures folder beside their expectation.
#pragma once

#include <filesystem>

#include "tests/scenario_runner/scenario_file.h"

namespace scenarios {

struct RunnerOptions {
  std::filesystem::path failures;  // <build>/test-failures/scenarios
  bool rebaseline = false;         // write `baseline` files from this run's snapshots
};

// Reports every failure through GoogleTest.
void run_scenario(const Scenario& scenario, const RunnerOptions& options);

}  // namespace scenarios
