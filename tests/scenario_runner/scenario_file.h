// A scenario as it lies on disk: tests/scenarios/<name>/ with `keys` (the key script) and
// `checks` (the run's set-up and what it must show), read into words line by line.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace scenarios {

struct Line {
  std::string where;  // "cantor/checks:12", for messages
  std::string file;   // the file's full path and the line's number in it
  int number = 0;
  std::vector<std::string> words;
};

struct Scenario {
  std::string name;
  std::filesystem::path dir;
  std::string keys;         // the script, its lines joined by blanks
  std::vector<Line> lines;  // the checks without comments and blank lines, includes expanded
};

// Reads a scenario folder; false with *error naming the file and line at fault.
bool load_scenario(const std::filesystem::path& dir, Scenario* out, std::string* error);

// The folders under `root` that hold a `checks` file, sorted by name.
std::vector<std::filesystem::path> find_scenarios(const std::filesystem::path& root);

}  // namespace scenarios
