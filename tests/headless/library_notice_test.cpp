// A picture library the program cannot read is told once on standard error, naming it, its
// folder and what is wrong, while the book goes on to its usual end with its pictures
// missing; the book's own library says nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/scenario.h"

namespace {
namespace fs = std::filesystem;

// Each case puts a different faulty iter.gxl in an otherwise empty folder and runs the program
// there; the last run, without that folder, is the silent control.
TEST(LibraryNotice, EachProblemIsToldOnceAndTheBookGoesOn) {
  const fs::path dir = fs::temp_directory_path() / ("tess_notice_" + std::to_string(::getpid()));
  const fs::path lib = dir / "iter.gxl";
  const std::string book = scenario::read_file(fs::path(TESS_BINARY_DIR) / "iter.gxl");
  const struct {
    const char* what;
    // Makes the fault at lib; only the case that damages a real library uses the book's bytes.
    void (*make)(const fs::path& lib, const std::string& book);
    const char* says;
  } cases[] = {
      {"missing", [](const fs::path&, const std::string&) {}, "does not exist"},
      {"a folder", [](const fs::path& p, const std::string&) { fs::create_directory(p); },
       "is a folder"},
      {"a FIFO", [](const fs::path& p, const std::string&) { ::mkfifo(p.c_str(), 0600); },
       "is not a regular file"},
      {"text", [](const fs::path& p, const std::string&) { std::ofstream(p) << "not a library\n"; },
       "cannot be read to its end"},
      {"another kind of file",
       [](const fs::path& p, const std::string&) { std::ofstream(p) << std::string(200, 'x'); },
       "is not a picture library"},
      {"without its first entry",
       [](const fs::path& p, const std::string& b) {
         std::string bytes = b;
         // Changes one letter of the first entry's name and keeps the length, so the file still
         // reads as a library but the lookup of dots1.pcx fails.
         bytes[129] = 'Z';  // DOTS1 becomes ZOTS1
         std::ofstream(p, std::ios::binary) << bytes;
       },
       "its entry dots1.pcx is not in the library"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The previous case may have left a file, folder or FIFO under the same name, and the missing
    // case needs none at all.
    fs::remove_all(dir);
    fs::create_directories(dir);
    c.make(lib, book);
    scenario::RunOptions options;
    // The library is looked for in the working folder, which is why the message must name dir.
    options.cwd = dir;
    const scenario::Run run = scenario::run_tessellon({}, "space esc", options);
    EXPECT_EQ(run.status, 0) << run.err;
    // One newline in all of standard error means the problem was told once and nothing else was
    // printed.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    // rfind with position 0 matches only at the start, so this is a prefix test.
    EXPECT_EQ(run.err.rfind("tessellon: the picture library iter.gxl (in " + dir.string() + ")", 0),
              0u)
        << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
  }
  fs::remove_all(dir);
  const scenario::Run own = scenario::run_tessellon({}, "space esc");
  EXPECT_EQ(own.status, 0);
  EXPECT_EQ(own.err, "");
}

}  // namespace
