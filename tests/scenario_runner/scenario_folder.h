// The folder a scenario's program runs in: the build folder with the book's own library, or
// a fresh one holding no library, a library file of the scenario's, one packed from PNGs
// with the project's gxl, or a copy of the book's library with entries renamed or damaged.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace scenarios {

class ScenarioFolder {
 public:
  // `library` is the words after "library"; empty: the build folder.
  ScenarioFolder(const std::filesystem::path& scenario_dir, const std::vector<std::string>& library,
                 std::string* error);
  ~ScenarioFolder();
  ScenarioFolder(const ScenarioFolder&) = delete;
  ScenarioFolder& operator=(const ScenarioFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  bool own_ = false;
};

}  // namespace scenarios
