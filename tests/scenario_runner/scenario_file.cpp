/*
 * Finds scenario folders and reads one into memory: its `keys` file becomes a single string and
 * its `checks` file a flat list of split lines. Includes are expanded in place by recursion, and
 * each line keeps its own file and number so that failures point to where it was written. Reading
 * stops at the first error.
 */
#include "tests/scenario_runner/scenario_file.h"

#include <algorithm>
#include <fstream>

#include "tests/scenario_runner/words.h"

namespace scenarios {
namespace fs = std::filesystem;

namespace {

bool is_comment(const std::string& line) {
  const size_t first = line.find_first_not_of(" \t");
  return first == std::string::npos || line[first] == '#';
}

// Appends the lines of `file`, following `include FILE` (relative to the including file).
bool read_checks(const fs::path& file, const std::string& shown, int depth, std::vector<Line>* out,
                 std::string* error) {
  std::ifstream in(file);
  if (!in) {
    *error = shown + ": cannot be read";
    return false;
  }
  // The scenario's own file is depth 0, so eight nested levels are allowed and a file that
  // includes itself ends here.
  if (depth > 8) {
    *error = shown + ": includes nest too deep";
    return false;
  }
  std::string text;
  for (int number = 1; std::getline(in, text); ++number) {
    if (is_comment(text)) continue;
    Line line;
    line.where = shown + ":" + std::to_string(number);
    line.file = file.string();
    line.number = number;
    std::string problem;
    line.words = split_words(text, &problem);
    if (!problem.empty()) {
      *error = line.where + ": " + problem;
      return false;
    }
    if (line.words[0] == "include") {
      if (line.words.size() != 2) {
        *error = line.where + ": include takes one file";
        return false;
      }
      const fs::path target = file.parent_path() / line.words[1];
      const std::string target_shown =
          (fs::path(shown).parent_path() / line.words[1]).lexically_normal().string();
      // The included lines land in `out` at this point, before those that follow the include.
      if (!read_checks(target, target_shown, depth + 1, out, error)) return false;
      continue;
    }
    out->push_back(std::move(line));
  }
  return true;
}

}  // namespace

bool load_scenario(const fs::path& dir, Scenario* out, std::string* error) {
  out->dir = dir;
  out->name = dir.filename().string();
  std::ifstream keys(dir / "keys");
  if (!keys) {
    *error = out->name + "/keys: cannot be read";
    return false;
  }
  // A line that starts with # is a comment; the key # itself goes after another key.
  std::string text;
  while (std::getline(keys, text)) {
    if (is_comment(text)) continue;
    // Lines are joined by one space: `a b` and `c` become `a b c`.
    if (!out->keys.empty()) out->keys += ' ';
    out->keys += text;
  }
  return read_checks(dir / "checks", out->name + "/checks", 0, &out->lines, error);
}

std::vector<fs::path> find_scenarios(const fs::path& root) {
  std::vector<fs::path> found;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(root, ec)) {
    if (entry.is_directory() && fs::exists(entry.path() / "checks")) found.push_back(entry.path());
  }
  // Directory order is unspecified; sorting keeps the order of the tests stable.
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace scenarios
