#include "installed_data.h"

#include <filesystem>
#include <system_error>

namespace pc {

std::string installed_library_folder(const std::string& library) {
  // Any entry of that name, even one the program cannot read, is the working folder's own.
  std::error_code ec;
  if (library.empty() || library.front() == '/' ||
      std::filesystem::exists(std::filesystem::symlink_status(library, ec))) {
    return {};
  }
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  const std::filesystem::path folder = (exe.parent_path() / TESS_DATA_FROM_BIN).lexically_normal();
  if (!std::filesystem::is_regular_file(folder / library, ec)) return {};
  return folder.string();
}

}  // namespace pc
