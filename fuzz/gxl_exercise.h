// gxl's own paths run over one input, through real files as gxl reads them: the input as a
// library (list, verify, extract of its first entry as PCX and as PNG) and as a PNG to turn
// into a PCX, with outputs to /dev/null; and as a folder of files (names and bytes) that
// `gxl pack` packs, which must either refuse in one line and write nothing, or make a
// library that lists, extracts and verifies back to the same files. The fuzz target and the
// regression test share it; a broken rule is told on standard error and aborts.
#pragma once

#include <stdio.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "gxkit/gxkit.h"
#include "gxkit/library_format.h"
#include "tools/gxl/commands.h"

namespace gxlfuzz {

// The folder, made once per process and removed at its exit; a plain array, so that it
// outlives every destructor the exit runs.
inline const char* work_folder() {
  static char dir[] = "/tmp/gxl-fuzz-XXXXXX";
  static const bool made = [] {
    if (::mkdtemp(dir) == nullptr) std::abort();
    // Outputs are written in place on a device; these names give them the suffix gxl
    // reads the output format from.
    for (const char* name : {"/null.pcx", "/null.png"}) {
      if (::symlink("/dev/null", (std::string(dir) + name).c_str()) != 0) std::abort();
    }
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(dir, ignored);
    });
    return true;
  }();
  (void)made;
  return dir;
}

// ---- pack -------------------------------------------------------------------------------

struct PackFile {
  std::string name;  // in the pack folder
  std::string bytes;
};

// Up to 8 files: a flag byte (bits 0-3 the name's length, bit 4 adds ".pcx", bit 5 puts a
// PCX header's first bytes before the contents), the name's bytes (a slash or a NUL becomes
// '_'), two bytes of length and the contents, at most 4 KiB.
inline std::vector<PackFile> pack_files_of(const uint8_t* data, size_t size) {
  std::vector<PackFile> files;
  size_t at = 0;
  const auto next = [&] { return at < size ? data[at++] : uint8_t{0}; };
  while (at < size && files.size() < 8) {
    const uint8_t flags = next();
    PackFile f;
    for (int n = flags & 0x0F; n > 0 && at < size; --n) {
      const char c = static_cast<char>(next());
      f.name += (c == '/' || c == '\0') ? '_' : c;
    }
    if (f.name.empty() || f.name == "." || f.name == "..") f.name = "a";
    if (flags & 0x10) f.name += ".pcx";
    size_t length = next();
    length = (length | size_t{next()} << 8) & 0x0FFF;
    if (flags & 0x20) f.bytes = std::string("\x0A\x05\x01\x01", 4) + std::string(124, '\0');
    for (; length > 0 && at < size; --length) f.bytes += static_cast<char>(next());
    files.push_back(f);
  }
  return files;
}

// A command's status and what it wrote to standard output and standard error.
struct Ran {
  int status = 0;
  std::string out, err;
};

inline Ran run_captured(const std::vector<std::string>& argv) {
  Ran r;
  char* out = nullptr;
  char* err = nullptr;
  size_t out_size = 0, err_size = 0;
  std::FILE* saved_out = stdout;
  std::FILE* saved_err = stderr;
  stdout = ::open_memstream(&out, &out_size);
  stderr = ::open_memstream(&err, &err_size);
  if (stdout == nullptr || stderr == nullptr) std::abort();
  r.status = gxl::run(argv);
  std::fclose(stdout);
  std::fclose(stderr);
  stdout = saved_out;
  stderr = saved_err;
  r.out.assign(out, out_size);
  r.err.assign(err, err_size);
  std::free(out);
  std::free(err);
  return r;
}

inline std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

[[noreturn]] inline void broken(const std::string& rule, const Ran& r) {
  std::fprintf(stderr, "gxl pack: %s (status %d)\n%s%s", rule.c_str(), r.status, r.out.c_str(),
               r.err.c_str());
  std::abort();
}

// The entry's name as `gxl list` shows it: its stem and extension without the padding.
inline std::string listed_name(const std::string& stored) {
  std::string stem = stored.substr(0, 8), ext = stored.substr(9, 3);
  stem.erase(stem.find_last_not_of(' ') + 1);
  ext.erase(ext.find_last_not_of(' ') + 1);
  return ext.empty() ? stem : stem + "." + ext;
}

inline void exercise_pack(const uint8_t* data, size_t size) {
  const std::string dir = std::string(work_folder()) + "/pack";
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  std::filesystem::create_directory(dir);
  const std::vector<PackFile> files = pack_files_of(data, size);
  if (files.empty()) return;
  std::vector<std::string> argv = {"pack", dir + "/out.gxl"};
  for (const PackFile& f : files) {
    std::ofstream(dir + "/" + f.name, std::ios::binary) << f.bytes;
    argv.push_back(dir + "/" + f.name);
  }
  const Ran packed = run_captured(argv);
  const bool made = std::filesystem::exists(dir + "/out.gxl");
  if (packed.status != 0) {
    if (packed.err.rfind("gxl: ", 0) != 0 || packed.err.find('\n') + 1 != packed.err.size()) {
      broken("a refusal is not one line", packed);
    }
    if (made) broken("a refused pack wrote its library", packed);
    return;
  }
  if (!made || !packed.err.empty())
    broken("a pack that ended in 0 made no library, or spoke", packed);
  // The same files, read back in their order; a file given twice is refused above.
  const std::string lib = dir + "/out.gxl";
  const Ran listed = run_captured({"list", lib});
  if (listed.status != 0) broken("list of a packed library fails", listed);
  std::istringstream lines(listed.out);
  std::string line;
  std::getline(lines, line);  // the header
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string stored = gx::entry_name(files[i].name);
    unsigned index = 0;
    char name[64] = {};
    unsigned offset = 0, bytes = 0;
    if (!std::getline(lines, line) ||
        std::sscanf(line.c_str(), "%u %63s %u %u", &index, name, &offset, &bytes) != 4 ||
        index != i || name != listed_name(stored) || bytes != files[i].bytes.size()) {
      broken("list does not show entry " + std::to_string(i) + " as " + listed_name(stored),
             listed);
    }
    const std::string copy = dir + "/extracted.bin";
    const Ran got = run_captured({"extract", lib, files[i].name, copy});
    if (got.status != 0 || read_all(copy) != files[i].bytes) {
      broken("extract " + files[i].name + " does not give the file packed", got);
    }
    std::filesystem::remove(copy, ignored);
  }
  if (std::getline(lines, line)) broken("list shows more entries than were packed", listed);
  // The pictures may be damaged; the library's own layout and names may not be.
  const Ran verified = run_captured({"verify", lib});
  for (const char* layout : {"outside the file", "malformed name", "duplicate name", "directory"}) {
    if (verified.out.find(layout) != std::string::npos ||
        verified.err.find(layout) != std::string::npos) {
      broken(std::string("verify finds the packed library's layout faulty: ") + layout, verified);
    }
  }
}

inline void exercise_gxl(const uint8_t* data, size_t size) {
  const std::string dir = work_folder();
  for (const char* name : {"/input.gxl", "/input.png"}) {
    std::FILE* f = std::fopen((dir + name).c_str(), "wb");
    if (f == nullptr) std::abort();
    if (size > 0) std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  const std::string lib = dir + "/input.gxl";
  gxl::run({"list", lib});
  gxl::run({"verify", lib});
  gxl::run({"extract", lib, "*.*", dir + "/null.pcx"});
  gxl::run({"extract", lib, "*.*", dir + "/null.png"});
  gxl::run({"pcx", dir + "/input.png", dir + "/null.pcx"});
  exercise_pack(data, size);
}

}  // namespace gxlfuzz
