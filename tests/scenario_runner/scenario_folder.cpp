/*
 * Gives a scenario the folder its program runs in and clears it away afterwards. The constructor
 * picks the set-up from the words after `library`: the build folder as it is, or a new temporary
 * folder whose iter.gxl is left out, copied, derived from the book's or packed by the built gxl.
 * Failures come back as text in *error. Some paths that succeed leave *error alone, so the caller
 * passes it in empty.
 */
#include "tests/scenario_runner/scenario_folder.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

#include "gxkit/library_format.h"
#include "tests/support/scenario.h"

namespace scenarios {
namespace fs = std::filesystem;

namespace {

// Runs the build's gxl with `args`; empty when it succeeds, else its complaint.
std::string gxl(const std::vector<std::string>& args) {
  // `args` must not be empty: args[0], the subcommand, names the failed step in the message.
  const scenario::Run run = scenario::run_raw((fs::path(TESS_BINARY_DIR) / "gxl").string(), args);
  return run.status == 0 ? "" : "gxl " + args[0] + ": " + run.err;
}

// The book's own library with entries renamed (rename NAME NEW) or with the first byte of
// their data, the PCX mark, damaged (damage NAME); empty when it holds, else what is wrong.
std::string changed_book(const std::vector<std::string>& changes, const fs::path& target) {
  std::ifstream in(fs::path(TESS_BINARY_DIR) / "iter.gxl", std::ios::binary);
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that cannot be opened reads as no bytes, so this catches it before the header is
  // indexed.
  if (file.size() < gx::kLibraryHeaderBytes) return "the book's iter.gxl is missing";
  // The count is stored low byte first: bytes 05 01 give 5 + 256 = 261.
  const size_t n = file[gx::kLibraryCountAt] | (file[gx::kLibraryCountAt + 1] << 8);
  // The step depends on the change, so c moves at the bottom: rename A B damage C is read at c = 0
  // and c = 3. The changes work on the same bytes in turn, so a later one must use the name an
  // earlier rename gave.
  for (size_t c = 0; c < changes.size();) {
    const bool rename = changes[c] == "rename";
    const size_t words = rename ? 3 : 2;
    if ((!rename && changes[c] != "damage") || c + words > changes.size()) {
      return "library book takes rename NAME NEW and damage NAME";
    }
    const std::string name = gx::entry_name(changes[c + 1]);
    const std::string to = rename ? gx::entry_name(changes[c + 2]) : "";
    if (name.empty() || (rename && to.empty())) return "not an 8.3 name in " + changes[c];
    bool found = false;
    // Entry i starts at directory_end(i); the second test keeps a count too large for the file
    // from reading past its end. There is no break, so entries that share the name are all
    // changed.
    for (size_t i = 0; i < n && gx::directory_end(i + 1) <= file.size(); ++i) {
      gx::GXLIBENTRY entry;
      std::memcpy(&entry, &file[gx::directory_end(i)], sizeof entry);
      if (std::memcmp(entry.name, name.data(), gx::kEntryNameBytes) != 0) continue;
      found = true;
      if (rename) {
        std::memcpy(&file[gx::directory_end(i) + gx::kEntryNameAt], to.data(), gx::kEntryNameBytes);
      } else if (entry.offset < file.size()) {
        file[entry.offset] = 0;
      }
    }
    if (!found) return "the book's library has no entry " + changes[c + 1];
    c += words;
  }
  std::ofstream(target, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  return "";
}

}  // namespace

ScenarioFolder::ScenarioFolder(const fs::path& scenario_dir,
                               const std::vector<std::string>& library, std::string* error) {
  if (library.empty()) {
    path_ = TESS_BINARY_DIR;
    return;
  }
  std::string pattern = (fs::temp_directory_path() / "tess-scenario-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in `pattern`, so path_ is taken from it
  // afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) {
    *error = std::string("cannot make a folder: ") + std::strerror(errno);
    return;
  }
  path_ = pattern;
  // Set before the library is made, so that the destructor also clears up after the error returns
  // below.
  own_ = true;
  const fs::path lib = path_ / "iter.gxl";
  if (library.size() == 1 && library[0] == "none") return;
  if (library[0] == "book") {
    *error = changed_book({library.begin() + 1, library.end()}, lib);
    return;
  }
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
    // The first = splits the word: A.PCX=x=1.png makes entry A.PCX from x=1.png.
    const size_t eq = item.find('=');
    if (eq == std::string::npos || eq == 0) {
      *error = "library takes none, FILE.gxl or ENTRY=FILE.png...: " + item;
      return;
    }
    const fs::path pcx = pcx_dir / item.substr(0, eq);
    // Pictures too large for the kit are what some scenarios are about.
    *error = gxl({"pcx", "--any-size", "--screen", "640x480",
                  (scenario_dir / item.substr(eq + 1)).string(), pcx.string()});
    if (!error->empty()) return;
    pack.push_back(pcx.string());
  }
  *error = gxl(pack);
}

ScenarioFolder::~ScenarioFolder() {
  std::error_code ec;
  // The build folder leaves own_ false and so is never deleted here.
  if (own_) fs::remove_all(path_, ec);
}

}  // namespace scenarios
