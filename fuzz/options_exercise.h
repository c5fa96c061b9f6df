// The host command line run over one input: the input is read as an argument vector (the
// options of --help's table, each with a value of its kind, misspelt or without its value
// now and then, and free-form arguments), parsed, and, when every argument came from the
// vocabulary below, run as a whole headless run of a small program in a scratch folder of
// its own that is built afresh for every input: files, a FIFO, hard links and symbolic
// links (dangling, chained, looping, to a folder, to the scratch folder's parent), an
// earlier run's snapshot folder, and standard input and output on files in it.
//
// What must hold, checked after every input (a broken rule is returned as one line):
// - a refused command line gives status 2 and one line, the same as the parser's verdict;
// - a run ends in 0, 2 or 3, saying one line of its own for each cause (a script that ran
//   out, an output that failed), and 2 always with one;
// - a command line whose outputs (followed through every link by a resolver of this file's
//   own) land on an input, on another output or in the snapshot folder is refused;
// - no input changes, and nothing changes in the scratch folder but the outputs' real
//   targets and the snapshot folder; no temporary file is left;
// - nothing can be written outside the scratch folder: a run is started only when every
//   path it names resolves inside it or to /dev/null or /dev/full, and the folder holding
//   the scratch folder (and nothing else) holds nothing else after it.
// The fuzz target aborts on a broken rule; the suites replay the kept inputs through it.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "host/command_line.h"
#include "host/run_host.h"

namespace optionsfuzz {

// ---- the program the runs start ------------------------------------------------------------

// A picture, a tone and one key wait: every output has something to hold.
inline int small_program() {
  dos::REGS r{};
  r.h.ah = 0x00;
  r.h.al = 0x12;
  dos::int86(0x10, &r, &r);
  dos::outportb(0x43, 0xB6);
  dos::outportb(0x42, 0x00);
  dos::outportb(0x42, 0x10);
  dos::outportb(0x61, dos::inportb(0x61) | 3);
  dos::bioskey(0);
  dos::outportb(0x61, dos::inportb(0x61) & ~3);
  return 0;
}

// ---- the scratch folder --------------------------------------------------------------------

struct Scratch {
  std::string guard;  // holds the scratch folder alone: anything else in it came from outside
  std::string top;    // guard/s, the scratch folder: nothing outside it is ever named
  std::string run;    // top/run, the folder each run starts in
};

inline const Scratch& scratch() {
  static char dir[] = "/tmp/tess-options-fuzz-XXXXXX";
  static Scratch s = [] {
    if (::mkdtemp(dir) == nullptr) std::abort();
    char real[PATH_MAX];
    if (::realpath(dir, real) == nullptr) std::abort();
    Scratch made{real, std::string(real) + "/s", std::string(real) + "/s/run"};
    if (::mkdir(made.top.c_str(), 0755) != 0) std::abort();
    std::atexit([] {
      const std::string command = std::string("rm -rf '") + dir + "'";
      if (std::system(command.c_str()) != 0)
        std::fputs("cannot remove the scratch folder\n", stderr);
    });
    return made;
  }();
  return s;
}

// The names in a folder, not below it.
inline std::set<std::string> names_in(const std::string& dir) {
  std::set<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
        names.insert(e->d_name);
      }
    }
    ::closedir(d);
  }
  return names;
}

inline void put(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// Removes everything below `path` (links as links), then `path` itself.
inline void remove_tree(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    if (DIR* d = ::opendir(path.c_str())) {
      std::vector<std::string> names;
      while (const dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
          names.push_back(e->d_name);
        }
      }
      ::closedir(d);
      for (const std::string& name : names) remove_tree(path + "/" + name);
    }
    ::rmdir(path.c_str());
  } else {
    ::unlink(path.c_str());
  }
}

inline void build_fixture() {
  const Scratch& s = scratch();
  for (const std::string& name : names_in(s.top)) remove_tree(s.top + "/" + name);
  const std::string r = s.run + "/";
  if (::mkdir(s.run.c_str(), 0755) != 0) std::abort();
  put(s.top + "/beside.txt", "a file beside the run's folder\n");
  put(r + "iter.gxl", "the picture library\n");
  put(r + "k.txt", "esc\n");
  put(r + "in.txt", "space\n");  // standard input
  put(r + "out1", "");           // standard output
  put(r + "t.txt", "an earlier trace\n");
  for (const char* folder : {"D", "E", "sub", "snaps"}) {
    if (::mkdir((r + folder).c_str(), 0755) != 0) std::abort();
  }
  put(r + "D/iter.gxl", "D's picture library\n");
  put(r + "snaps/0000.png", "esc\n");  // a snapshot by its name, a key script by its bytes
  put(r + "snaps/index.tsv", "file\tmode\tms\twhy\n0000.png\t0x12\t0\tkey\n");
  if (::mkfifo((r + "f").c_str(), 0644) != 0) std::abort();
  if (::link((r + "k.txt").c_str(), (r + "hard").c_str()) != 0) std::abort();
  if (::link((r + "iter.gxl").c_str(), (r + "hard2").c_str()) != 0) std::abort();
  const std::pair<const char*, std::string> links[] = {
      {"L1", "t.txt"},         {"L2", "missing.txt"},
      {"L3", "D/iter.gxl"},    {"L4", r + "k.txt"},
      {"L5", "E/iter.gxl"},    {"LL", "L2"},
      {"Lloop", "Lloop"},      {"Ldir", "D"},
      {"Lup", ".."},           {"Lfifo", "f"},
      {"Lin", "in.txt"},       {"Lsnap", "snaps/0000.png"},
      {"Lnew", "snaps/n.txt"}, {"Lmissing", "missing/x.txt"}};
  for (const auto& [name, target] : links) {
    if (::symlink(target.c_str(), (r + name).c_str()) != 0) std::abort();
  }
}

// ---- the vocabulary ------------------------------------------------------------------------

inline const std::vector<std::string>& fixed_paths() {
  static const std::vector<std::string> paths = [] {
    const std::string& run = scratch().run;
    return std::vector<std::string>{"t.txt",
                                    "new.txt",
                                    "w.wav",
                                    "r.txt",
                                    "x.txt",
                                    "k.txt",
                                    "iter.gxl",
                                    "in.txt",
                                    "out1",
                                    "hard",
                                    "hard2",
                                    "L1",
                                    "L2",
                                    "L3",
                                    "L4",
                                    "L5",
                                    "LL",
                                    "Lloop",
                                    "Ldir",
                                    "Lfifo",
                                    "Lin",
                                    "Lsnap",
                                    "Lnew",
                                    "Lmissing",
                                    "f",
                                    "D",
                                    "D/",
                                    "D/x.txt",
                                    "D/iter.gxl",
                                    "D/..",
                                    "sub/../t.txt",
                                    "./t.txt",
                                    "E/iter.gxl",
                                    "snaps",
                                    "snaps/",
                                    "snaps/index.tsv",
                                    "snaps/0000.png",
                                    "snaps/n.txt",
                                    "newsnap",
                                    "newsnap/x.txt",
                                    "missing/x.txt",
                                    "t.txt/x",
                                    "missing.txt",
                                    "-",
                                    "/dev/stdin",
                                    "/dev/stdout",
                                    "/dev/fd/0",
                                    "/dev/fd/1",
                                    "/proc/self/fd/0",
                                    "/proc/self/fd/1",
                                    "/proc/self/cwd/x.wav",
                                    "/proc/self/cwd/k.txt",
                                    "/proc/self/cwd/iter.gxl",
                                    "/dev/null",
                                    "/dev/full",
                                    run + "/t.txt",
                                    run + "/k.txt",
                                    run + "/snaps",
                                    run,
                                    ".",
                                    "..",
                                    "Lup/x.txt",
                                    "Lup/beside.txt",
                                    "Ldir/iter.gxl",
                                    "Ldir/x.txt",
                                    "Lup/run/k.txt",
                                    "../x.txt",
                                    "",
                                    "E",
                                    "sub"};
  }();
  return paths;
}

inline const std::vector<std::string>& path_prefixes() {
  static const std::vector<std::string> prefixes = {
      "",     "D/",      "E/", "snaps/", "Ldir/", "/proc/self/cwd/", scratch().run + "/",
      "Lup/", "newsnap/"};
  return prefixes;
}

// The values the run may take for each kind of option value, by the value's name in --help.
inline const std::vector<std::string>& values_of(const std::string& metavar) {
  static const std::map<std::string, std::vector<std::string>> values = {
      {"SCRIPT",
       {"esc", "space", "+20 esc", "enter enter", "", "a", "0x011B", "+0 esc", "bogus", "+",
        "\x1b[31m", "+5 space +5 esc"}},
      {"NAME", {"headless", "window", "help", "web", "", "HEADLESS"}},
      {"LIST",
       {"key", "flip", "mode", "every=5", "key,flip,mode", "every=0", "every=", "bogus",
        "key,,flip", "every=99999999999"}},
      {"SIZE", {"0", "1", "1K", "20M", "1G", "4k", "1T", "", "999999999999", "9999999999999"}},
      {"WxH", {"16x16", "32x24", "15x16", "0x0", "8194x16", "x", "16x", "16x16x16"}},
      {"N", {"1", "30", "60", "241", "0", "-1", "16", "17", "007"}},
      {"MS", {"0", "20", "3600001", "-5", ""}},
      {"WAIT", {"0", "1", "2", "hilbert", "opening", "farewell", "x", "99999"}},
      {"HH:MM:SS", {"00:00:00", "23:59:59", "24:00:00", "12:00", "1:2:3 ", "12:60:00"}},
      {"P", {"0", "50", "100", "101"}},
  };
  static const std::vector<std::string> other = {"0", "1", "", "x"};
  const auto it = values.find(metavar);
  return it == values.end() ? other : it->second;
}

struct OptionName {
  std::string name;
  std::string metavar;  // empty for an option without a value
};

// The options as --help lists them, so that every option the table gains is fuzzed too.
inline const std::vector<OptionName>& option_names() {
  static const std::vector<OptionName> names = [] {
    std::vector<OptionName> out;
    const std::string& help = pc::help_text();
    for (size_t at = 0; at < help.size();) {
      size_t end = help.find('\n', at);
      if (end == std::string::npos) end = help.size();
      const std::string line = help.substr(at, end - at);
      at = end + 1;
      if (line.rfind("  --", 0) != 0) continue;
      const std::string term = line.substr(2, line.find("  ", 2) - 2);
      const size_t space = term.find(' ');
      out.push_back(
          {term.substr(0, space), space == std::string::npos ? "" : term.substr(space + 1)});
    }
    if (out.size() < 10) std::abort();  // the help's layout is not what this reads
    return out;
  }();
  return names;
}

// ---- the argument vector -------------------------------------------------------------------

struct Reader {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool more() const { return at < size; }
  uint8_t next() { return at < size ? data[at++] : 0; }
};

struct Arguments {
  std::vector<std::string> argv{"tessellon"};
  bool free_form = false;  // an argument not from the vocabulary: run only when refused
};

inline std::string path_of(Reader* in) {
  const uint8_t p = in->next();
  if (p < 0xA0) return fixed_paths()[p % fixed_paths().size()];
  // The run's own descriptors: its folders, its outputs' temporary files, its signal pipe.
  if (p >= 0xF0) return "/proc/self/fd/" + std::to_string(p - 0xF0 + 3);
  // A name of any bytes but a slash or a NUL, in one of the folders.
  std::string leaf;
  for (size_t n = in->next() % 16 + 1; n > 0 && in->more(); --n) {
    const char c = static_cast<char>(in->next());
    leaf += (c == '/' || c == '\0') ? 'x' : c;
  }
  if (leaf.empty() || leaf == "." || leaf == "..") leaf = "x";
  return path_prefixes()[p % path_prefixes().size()] + leaf;
}

inline std::string value_of(const std::string& metavar, Reader* in) {
  if (metavar == "FILE" || metavar == "DIR") return path_of(in);
  const std::vector<std::string>& values = values_of(metavar);
  return values[in->next() % values.size()];
}

inline Arguments arguments_of(const uint8_t* data, size_t size) {
  Reader in{data, size};
  Arguments a;
  const std::vector<OptionName>& names = option_names();
  while (in.more() && a.argv.size() < 32) {
    const uint8_t b = in.next();
    if (b < 0xE0) {
      const OptionName& o = names[b % names.size()];
      switch ((b / names.size()) % 8) {
        case 0:
        case 1:
        case 2:  // NAME VALUE
          a.argv.push_back(o.name);
          if (!o.metavar.empty()) a.argv.push_back(value_of(o.metavar, &in));
          break;
        case 3:
        case 4:  // NAME=VALUE
          a.argv.push_back(o.name + "=" + (o.metavar.empty() ? "" : value_of(o.metavar, &in)));
          break;
        case 5:  // NAME alone, its value missing or taken from the next option
          a.argv.push_back(o.name);
          break;
        case 6:  // the name cut short
          a.argv.push_back(o.name.substr(0, o.name.size() - 1));
          break;
        default:  // the value of another kind
          a.argv.push_back(o.name);
          a.argv.push_back(path_of(&in));
          break;
      }
    } else if (b < 0xF0) {
      a.argv.push_back(b < 0xE8 ? path_of(&in) : b < 0xEC ? "--" : "-");
    } else {
      std::string raw;
      for (size_t n = in.next() % 40; n > 0 && in.more(); --n) {
        const char c = static_cast<char>(in.next());
        raw += c == '\0' ? '=' : c;
      }
      a.argv.push_back(raw);
      a.free_form = true;
    }
  }
  return a;
}

// ---- an independent view of where paths lead -----------------------------------------------

inline std::string parent_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The real place a path leads to, following links whatever they lead to (a dangling link to
// the file it would make), as an absolute path; "" when a folder on the way is missing or
// the links loop.
inline std::string real_place(std::string path, const std::string& from) {
  if (path.empty()) return "";
  if (path[0] != '/') path = from + "/" + path;
  for (int links = 0; links < 40; ++links) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    const std::string parent = parent_of(path);
    const std::string leaf = path.substr(path.find_last_of('/') + 1);
    char real[PATH_MAX];
    if (leaf == "." || leaf == ".." || leaf.empty()) {
      return ::realpath(path.c_str(), real) != nullptr ? std::string(real) : "";
    }
    if (::realpath(parent.c_str(), real) == nullptr) return "";
    const std::string full = std::string(real) == "/" ? "/" + leaf : std::string(real) + "/" + leaf;
    struct stat st {};
    if (::lstat(full.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return full;
    char text[PATH_MAX];
    const ssize_t n = ::readlink(full.c_str(), text, sizeof text - 1);
    if (n <= 0) return "";
    text[n] = '\0';
    if (full.rfind("/proc/", 0) == 0) {
      // The kernel's links name a file by its path only while it is a regular file there.
      struct stat through {};
      if (::stat(full.c_str(), &through) != 0) return "";
      if (!S_ISREG(through.st_mode) && !S_ISDIR(through.st_mode)) return full;
    }
    path = text[0] == '/' ? std::string(text) : std::string(real) + "/" + text;
  }
  return "";
}

// A path made absolute and rid of its . and .. without looking at the file system past the
// last folder that exists.
inline std::string as_it_reads(const std::string& path, const std::string& from) {
  std::error_code ignored;
  const std::filesystem::path given(path);
  std::string out = std::filesystem::weakly_canonical(
                        given.is_absolute() ? given : std::filesystem::path(from) / given, ignored)
                        .string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

struct Place {
  std::string path;  // "" when unresolved
  bool exists = false;
  bool device = false;  // not a regular file nor a folder
  dev_t dev = 0;
  ino_t ino = 0;
  bool null_device = false;
};

inline Place place_of(const std::string& path, const std::string& from) {
  Place p;
  p.path = real_place(path, from);
  struct stat st {};
  if (!p.path.empty() && ::stat(p.path.c_str(), &st) == 0) {
    p.exists = true;
    p.device = !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode);
    p.dev = st.st_dev;
    p.ino = st.st_ino;
    struct stat null {};
    p.null_device =
        ::stat("/dev/null", &null) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == null.st_rdev;
  }
  return p;
}

inline bool same_place(const Place& a, const Place& b) {
  if (a.path.empty() || b.path.empty()) return false;
  if (a.exists && b.exists) return a.dev == b.dev && a.ino == b.ino;
  return !a.exists && !b.exists && a.path == b.path;
}

inline bool lies_in(const Place& p, const Place& folder) {
  return !p.path.empty() && !folder.path.empty() &&
         (same_place(p, folder) || parent_of(p.path) == folder.path);
}

inline bool inside(const std::string& path, const std::string& folder) {
  return path == folder || path.rfind(folder + "/", 0) == 0;
}

// ---- the folder's contents -----------------------------------------------------------------

// Every entry under `dir` by its path: its kind and its bytes (a link's text).
inline void list_tree(const std::string& dir, std::map<std::string, std::string>* out) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return;
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
      names.push_back(e->d_name);
    }
  }
  ::closedir(d);
  for (const std::string& name : names) {
    const std::string path = dir + "/" + name;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      (*out)[path] = "folder";
      list_tree(path, out);
    } else if (S_ISLNK(st.st_mode)) {
      char text[PATH_MAX];
      const ssize_t n = ::readlink(path.c_str(), text, sizeof text);
      (*out)[path] = "link " + std::string(text, n > 0 ? static_cast<size_t>(n) : 0);
    } else if (S_ISREG(st.st_mode)) {
      std::string bytes(static_cast<size_t>(st.st_size), '\0');
      std::FILE* f = std::fopen(path.c_str(), "rb");
      if (f != nullptr) {
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
        std::fclose(f);
      }
      (*out)[path] = "file " + std::to_string(st.st_ino) + " " + bytes;
    } else {
      (*out)[path] = "other";
    }
  }
}

inline std::map<std::string, std::string> tree(const std::string& dir) {
  std::map<std::string, std::string> out;
  list_tree(dir, &out);
  return out;
}

// ---- one input -----------------------------------------------------------------------------

// The run's folder as the working folder, standard input and output on files in it, and the
// C streams (standard error into memory), all put back when the run ends.
struct RunStreams {
  int saved_folder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int saved_in = ::dup(0);
  int saved_out = ::dup(1);
  std::FILE* saved_stdout = stdout;
  std::FILE* saved_stderr = stderr;
  std::FILE* quiet = std::fopen("/dev/null", "w");
  char* said = nullptr;
  size_t said_size = 0;
  std::FILE* err = ::open_memstream(&said, &said_size);
  explicit RunStreams(const std::string& run) {
    const int in = ::open((run + "/in.txt").c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open((run + "/out1").c_str(), O_WRONLY | O_CLOEXEC);
    if (saved_folder < 0 || in < 0 || out < 0 || quiet == nullptr || err == nullptr ||
        ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::chdir(run.c_str()) != 0) {
      std::abort();
    }
    ::close(in);
    ::close(out);
    stdout = quiet;
    stderr = err;
  }
  RunStreams(const RunStreams&) = delete;
  RunStreams& operator=(const RunStreams&) = delete;
  std::string error_text() {
    std::fflush(err);
    return std::string(said, said_size);
  }
  ~RunStreams() {
    stdout = saved_stdout;
    stderr = saved_stderr;
    std::fclose(quiet);
    std::fclose(err);
    std::free(said);
    ::dup2(saved_in, 0);
    ::dup2(saved_out, 1);
    ::close(saved_in);
    ::close(saved_out);
    if (::fchdir(saved_folder) != 0) std::abort();
    ::close(saved_folder);
  }
};

inline bool one_line(const std::string& text) {
  return !text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1;
}

// Runs one input; "" when every rule held, else the rule broken. `shown`, when given, gets
// the argument vector and, for a run, how it ended.
inline std::string exercise(const uint8_t* data, size_t size, std::string* shown = nullptr) {
  const Arguments args = arguments_of(data, size);
  if (shown != nullptr) {
    shown->clear();
    for (const std::string& arg : args.argv) *shown += " '" + arg + "'";
  }
  std::vector<std::string> strings = args.argv;
  std::vector<char*> argv;
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(strings.size());

  pc::CommandLine line;
  std::string error;
  const bool accepted = pc::parse_command_line(argc, argv.data(), &line, &error);
  if (!accepted && error.empty()) return "the parser refused with no message";
  // A refused command line is run whatever it names, as nothing may be touched before the
  // refusal; an accepted one only when all of it came from the vocabulary.
  if (accepted && args.free_form) return "";
  const pc::Options& o = line.options;
  // The window is never opened here, nor a back end that is not headless tried.
  if (accepted && line.action == pc::CommandAction::kRun && o.backend != "headless") return "";

  const Scratch& s = scratch();
  build_fixture();
  // The run's folder, standard input and output are the run's from here on: every path is
  // seen as the run sees it.
  std::optional<RunStreams> streams(std::in_place, s.run);
  // Every path the run may name resolves inside the scratch folder, or is a device that
  // keeps nothing: else it is not run.
  const std::string base = accepted && !o.dir.empty() ? o.dir + "/" : "";
  const std::vector<std::string> named = {o.keys_file,  o.snap_dir,    o.wav_path,
                                          o.trace_path, o.record_path, o.text_path,
                                          o.video_path, o.dir,         base + "iter.gxl"};
  for (const std::string& path : named) {
    if (path.empty() || path == "-") continue;
    const std::string where = real_place(path, s.run);
    if (where.empty() || inside(where, s.top) || inside(where, "/dev/null") ||
        inside(where, "/dev/full")) {
      continue;
    }
    if (path.rfind("/proc/self/fd/", 0) == 0) {
      // A descriptor not open yet can only be one the run opens (its folders, its outputs'
      // temporary files, its signal pipe); one the process holds already is run only when
      // it is a pipe, as no other pipe is held here.
      struct stat st {};
      if (::stat(path.c_str(), &st) != 0 || S_ISFIFO(st.st_mode)) continue;
      return "";
    }
    return "a path leads outside the scratch folder: " + path + " -> " + where;
  }

  // The inputs and outputs as this file sees them, before the run.
  struct Named {
    std::string shown;
    Place place;
  };
  std::vector<Named> inputs, outputs;
  Place snap;
  if (accepted) {
    inputs.push_back({base + "iter.gxl", place_of(base + "iter.gxl", s.run)});
    if (o.keys_file == "-") {
      inputs.push_back({"-", place_of("in.txt", s.run)});
    } else if (!o.keys_file.empty()) {
      inputs.push_back({o.keys_file, place_of(o.keys_file, s.run)});
    }
    for (const std::string* out :
         {&o.trace_path, &o.wav_path, &o.record_path, &o.text_path, &o.video_path}) {
      if (!out->empty()) outputs.push_back({*out, place_of(*out, s.run)});
    }
    if (!o.snap_dir.empty()) snap = place_of(o.snap_dir, s.run);
    // A snapshot folder is made with the folders it lies in, and later outputs may lie in
    // those: a path in a missing folder is taken as it reads.
    if (!o.snap_dir.empty() && snap.path.empty()) snap.path = as_it_reads(o.snap_dir, s.run);
    for (Named& out : outputs) {
      if (out.place.path.empty()) out.place.path = as_it_reads(out.shown, s.run);
    }
  }
  std::string clash;
  for (size_t i = 0; i < outputs.size() && clash.empty(); ++i) {
    for (const Named& in : inputs) {
      if (same_place(outputs[i].place, in.place)) clash = outputs[i].shown + " is " + in.shown;
    }
    for (size_t j = i + 1; j < outputs.size(); ++j) {
      if (same_place(outputs[i].place, outputs[j].place) &&
          !(outputs[i].place.null_device && outputs[j].place.null_device)) {
        clash = outputs[i].shown + " is also " + outputs[j].shown;
      }
    }
  }
  // An output in the snapshot folder, or an input there that exists, would be replaced with it.
  for (const Named& n : outputs) {
    if (lies_in(n.place, snap)) clash = n.shown + " lies in the snapshot folder " + o.snap_dir;
  }
  for (const Named& n : inputs) {
    if (n.place.exists && lies_in(n.place, snap)) {
      clash = n.shown + " lies in the snapshot folder " + o.snap_dir;
    }
  }

  const std::map<std::string, std::string> before = tree(s.top);
  int status = 0;
  std::string said;
  status = pc::run_host(argc, argv.data(), {&small_program, nullptr}, {"iter.gxl"});
  said = streams->error_text();
  streams.reset();
  const std::map<std::string, std::string> after = tree(s.top);
  const std::string got = " (status " + std::to_string(status) + ", said: " + said + ")";
  if (shown != nullptr) *shown += got;

  if (!accepted) {
    if (status != 2 || !one_line(said)) return "a refused command line did not end so" + got;
    if (before != after) return "a refused command line changed the scratch folder" + got;
    return "";
  }
  if (line.action != pc::CommandAction::kRun)
    return status == 0 ? "" : "help or version failed" + got;
  if (status != 0 && status != 2 && status != 3) return "a run ended in an unexpected status" + got;
  // One line for each cause: the script that ran out, and then an output that failed.
  size_t lines = 0;
  for (size_t at = 0; at < said.size(); at = said.find('\n', at) + 1, ++lines) {
    if (said.compare(at, 11, "tessellon: ") != 0 || said.find('\n', at) == std::string::npos) {
      return "a run said something other than whole lines of its own" + got;
    }
  }
  if (lines > 2 || (status == 2 && lines == 0))
    return "a run did not end in a line for each cause" + got;
  if (!clash.empty() && status != 2) return "accepted although " + clash + got;
  for (const Named& in : inputs) {
    if (in.place.path.empty()) continue;
    const auto was = before.find(in.place.path);
    const auto now = after.find(in.place.path);
    if (was != before.end() && (now == after.end() || now->second != was->second)) {
      return "the input " + in.shown + " changed" + got;
    }
  }
  // Each output that ended up a file in the scratch folder holds its own kind of content.
  if (status == 0 || status == 3) {
    const std::pair<const std::string*, const char*> kinds[] = {
        {&o.trace_path, " exit "}, {&o.wav_path, "RIFF"}, {&o.record_path, "tessellon-recording"}};
    for (const auto& [given, mark] : kinds) {
      if (given->empty()) continue;
      std::string where;
      for (const Named& out : outputs) {
        if (out.shown == *given) where = out.place.path;
      }
      const auto now = after.find(where);
      if (where.empty() || !inside(where, s.top) || now == after.end() ||
          now->second.rfind("file ", 0) != 0) {
        continue;
      }
      const std::string bytes = now->second.substr(now->second.find(' ', 5) + 1);
      const bool trace = std::string(mark) == " exit ";
      const bool holds = trace ? bytes.find(mark) != std::string::npos && bytes.back() == '\n'
                               : bytes.rfind(mark, 0) == 0;
      if (!holds) return "the output " + *given + " does not hold what it was asked for" + got;
    }
  }
  // What changed is an output's real target, or in the snapshot folder.
  std::set<std::string> changed;
  for (const auto& [path, what] : before) {
    const auto now = after.find(path);
    if (now == after.end() || now->second != what) changed.insert(path);
  }
  for (const auto& [path, what] : after) {
    if (before.count(path) == 0) changed.insert(path);
  }
  for (const std::string& path : changed) {
    const std::string leaf = path.substr(path.find_last_of('/') + 1);
    const auto now = after.find(path);
    const bool made_for_snapshots = before.count(path) == 0 && now != after.end() &&
                                    now->second == "folder" && inside(snap.path, path);
    bool output = made_for_snapshots || (!snap.path.empty() && inside(path, snap.path));
    for (const Named& out : outputs) output = output || out.place.path == path;
    if (output) continue;
    if (leaf[0] == '.' && after.count(path) != 0) return "left behind: " + path + got;
    return "changed, though no output leads there: " + path + got;
  }
  if (names_in(s.guard) != std::set<std::string>{"s"}) {
    return "something was written outside the scratch folder" + got;
  }
  return "";
}

}  // namespace optionsfuzz
