#include "tests/scenario_runner/scenario_folder.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tests/support/scenario.h"

namespace scenarios {
namespace fs = std::filesystem;

namespace {

// Runs the build's gxl with `args`; empty when it succeeds, else its complaint.
std::string gxl(const std::vector<std::string>& args) {
  const scenario::Run run = scenario::run_raw((fs::path(TESS_BINARY_DIR) / "gxl").string(), args);
  return run.status == 0 ? "" : "gxl " + args[0] + ": " + run.err;
}

}  // namespace

ScenarioFolder::ScenarioFolder(const fs::path& scenario_dir,
                               const std::vector<std::string>& library, std::string* error) {
  if (library.empty()) {
    path_ = TESS_BINARY_DIR;
    return;
  }
  std::string pattern = (fs::temp_directory_path() / "tess-scenario-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    *error = std::string("cannot make a folder: ") + std::strerror(errno);
    return;
  }
  path_ = pattern;
  own_ = true;
  const fs::path lib = path_ / "iter.gxl";
  if (library.size() == 1 && library[0] == "none") return;
  if (library.size() == 1 && fs::path(library[0]).extension() == ".gxl") {
    std::error_code ec;
    fs::copy_file(scenario_dir / library[0], lib, ec);
    if (ec) *error = library[0] + ": " + ec.message();
    return;
  }
  // ENTRY=FILE.png: the PNG as a 16-colour PCX under the entry's name, in the order given.
  const fs::path pcx_dir = path_ / "pcx";
  fs::create_directory(pcx_dir);
  std::vector<std::string> pack{"pack", lib.string()};
  for (const std::string& item : library) {
    const size_t eq = item.find('=');
    if (eq == std::string::npos || eq == 0) {
      *error = "library takes none, FILE.gxl or ENTRY=FILE.png...: " + item;
      return;
    }
    const fs::path pcx = pcx_dir / item.substr(0, eq);
    *error = gxl({"pcx", "--screen", "640x480", (scenario_dir / item.substr(eq + 1)).string(),
                  pcx.string()});
    if (!error->empty()) return;
    pack.push_back(pcx.string());
  }
  *error = gxl(pack);
}

ScenarioFolder::~ScenarioFolder() {
  std::error_code ec;
  if (own_) fs::remove_all(path_, ec);
}

}  // namespace scenarios
