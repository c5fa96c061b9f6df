/*
 * Starts a program as a child process, gathers its output through pipes, and turns the files it
 * leaves in its run folder into snapshots and trace lines for the comparison helpers. run_program
 * makes the folder, builds the arguments, spawns, and reads the outputs last, since the files are
 * complete only once the child has ended; run_raw stops after the spawn. Trouble in the harness
 * itself is recorded with ADD_FAILURE, while the comparisons hand back an AssertionResult that the
 * calling test has to check.
 */
#include "tests/support/scenario.h"

#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

extern char** environ;

namespace scenario {
namespace fs = std::filesystem;

namespace {

fs::path make_run_dir() {
  // mkdtemp replaces the six X in place, so the pattern has to be a writable string, and
  // afterwards it holds the real path.
  std::string pattern = (fs::temp_directory_path() / "tessellon-run-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "cannot make a run folder: " << std::strerror(errno);
    return fs::temp_directory_path();
  }
  return pattern;
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

std::string test_name() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "none";
  // Names of parameterised tests contain slashes; with these replaced, the name stays a single
  // folder level when keep_failure builds its path.
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  return name;
}

bool in_rect(const Snapshot& s, const Rect& r) {
  // Corners are inclusive, so a snapshot 640 wide takes x1 = 639 and refuses 640. Swapped corners
  // are refused too: such a rectangle would hold no pixels, and has_rect would pass without
  // looking at one.
  return r.x0 >= 0 && r.y0 >= 0 && r.x1 < s.w && r.y1 < s.h && r.x0 <= r.x1 && r.y0 <= r.y1;
}

Rect whole(const Snapshot& s) {
  return Rect{0, 0, s.w - 1, s.h - 1};
}

// Spawns argv[0] with stdin from /dev/null, collects stdout and stderr until it ends.
void spawn_and_wait(const std::vector<std::string>& argv, const RunOptions& options, Run* run) {
  int out_pipe[2], err_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  const fs::path cwd = options.cwd.empty() ? fs::path(TESS_BINARY_DIR) : options.cwd;
  // The child changes folder before it executes the program, so a relative argv[0] with a slash is
  // looked up from cwd, not from the test's own folder.
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  std::vector<char*> args;
  // The pointers borrow the strings in argv, which outlive the spawn call; the list has to end
  // with a null pointer.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawn returns its error number instead of setting errno, hence strerror(rc) below.
  const int rc = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  // After this the parent closes its own write ends as well. While it held them, read would never
  // report end of file and the loop below would not finish.
  posix_spawn_file_actions_destroy(&actions);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (rc != 0) {
    ADD_FAILURE() << "cannot start " << argv[0] << ": " << std::strerror(rc);
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    return;
  }
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::seconds(options.timeout_seconds);
  bool terminated = false;
  // The largest time point means that no SIGKILL is due yet.
  auto kill_at = Clock::time_point::max();
  pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&run->out, &run->err};
  int open_fds = 2;
  while (open_fds > 0) {
    // Both pipes are drained in one loop: if only one were read, a child could block on the other
    // once it filled up. The 20 ms limit lets the deadline below be checked even when the child
    // writes nothing.
    const int ready = ::poll(fds, 2, 20);
    if (ready < 0 && errno != EINTR) break;
    for (int i = 0; i < 2; ++i) {
      // A hang-up also leads to a read, which fetches bytes still in the pipe and then returns 0
      // for the end of file.
      if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        // poll passes over entries with a negative descriptor, so the closed pipe drops out while
        // the other is still served.
        fds[i].fd = -1;
        --open_fds;
      }
    }
    const auto now = Clock::now();
    if (!terminated && now > deadline) {
      ADD_FAILURE() << argv[0] << " still runs after " << options.timeout_seconds << " s: stopped";
      ::kill(pid, SIGTERM);
      terminated = true;
      kill_at = now + std::chrono::seconds(5);
    } else if (terminated && now > kill_at) {
      ::kill(pid, SIGKILL);
      // Back to the largest time point, so that SIGKILL is sent once and the loop goes on to drain
      // the pipes.
      kill_at = Clock::time_point::max();
    }
  }
  for (pollfd& f : fds) {
    if (f.fd >= 0) ::close(f.fd);
  }
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(wstatus)) {
    run->status = WEXITSTATUS(wstatus);
  } else if (WIFSIGNALED(wstatus)) {
    // The shell's convention: a child ended by SIGTERM (15) gives 143, one ended by SIGKILL (9)
    // gives 137.
    run->status = 128 + WTERMSIG(wstatus);
    run->err += "[killed by signal " + std::to_string(WTERMSIG(wstatus)) + "]\n";
  }
}

std::string executable(const std::string& binary) {
  // A slash marks a path, taken as it stands; a bare name is looked up in the build folder, never
  // on the PATH.
  if (binary.find('/') != std::string::npos) return binary;
  return (fs::path(TESS_BINARY_DIR) / binary).string();
}

}  // namespace

uint8_t Snapshot::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= w || y >= h) return 255;
  return px[static_cast<size_t>(y) * w + x];
}

std::vector<TraceEvent> Run::events() const {
  return events("");
}

std::vector<TraceEvent> Run::events(const std::string& prefix) const {
  std::vector<TraceEvent> found;
  // The line "12.5 mode 0x12" is cut at its first space: the prefix is compared with "mode 0x12",
  // then the event is "mode" and the args "0x12". Lines without a space are passed over.
  for (const std::string& line : trace_lines) {
    const size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    const std::string rest = line.substr(space + 1);
    // Searching backwards from position 0 can match only at the start, so this is a plain
    // starts-with test; an empty prefix matches each line.
    if (rest.rfind(prefix, 0) != 0) continue;
    TraceEvent e;
    e.ms = std::strtod(line.c_str(), nullptr);
    const size_t gap = rest.find(' ');
    // Without a second space gap is npos, and substr then takes all of rest as the event.
    e.event = rest.substr(0, gap);
    e.args = gap == std::string::npos ? "" : rest.substr(gap + 1);
    found.push_back(e);
  }
  return found;
}

std::vector<std::string> Run::lines_matching(const std::string& prefix) const {
  std::vector<std::string> found;
  for (const TraceEvent& e : events(prefix)) {
    // The time is left out, so lines from runs with different timing can be compared as text.
    found.push_back(e.args.empty() ? e.event : e.event + " " + e.args);
  }
  return found;
}

const Snapshot* Run::snap_at_or_after(uint32_t ms, int mode) const {
  for (const Snapshot& s : snaps) {
    // A negative mode accepts any mode. The search follows the order of snaps, and the pointer
    // returned goes into that vector, so it holds only while the Run lives and its snaps are not
    // changed.
    if (s.ms >= ms && (mode < 0 || s.mode == mode)) return &s;
  }
  return nullptr;
}

Run empty_run() {
  Run run;
  run.dir = make_run_dir();
  const char* keep = std::getenv("TESS_KEEP_RUNS");
  if (keep == nullptr || *keep == '\0') {
    // The deleter works on its own heap copy of the path, because the Run itself may be moved or
    // copied before the folder goes. Copies of a Run share this one owner. remove_all gets an
    // error code so that it reports trouble there instead of throwing from a deleter.
    run.cleanup = std::shared_ptr<void>(new fs::path(run.dir), [](void* p) {
      auto* path = static_cast<fs::path*>(p);
      std::error_code ec;
      fs::remove_all(*path, ec);
      delete path;
    });
  }
  return run;
}

void read_outputs(Run* run, const RunOptions& options) {
  if (options.wav) run->wav = run->dir / "out.wav";
  const fs::path snap_dir = run->dir / "snap";
  if (options.snap && fs::exists(snap_dir / "index.tsv")) {
    const auto lines = split_lines(read_file(snap_dir / "index.tsv"));
    // Row 0 holds the column heads. A row with the fields 0003.png, 12, 1500 and key becomes a
    // snapshot with mode 0x12 (18), as the mode is read as hexadecimal, taken at 1500 ms, which is
    // read as decimal.
    for (size_t i = 1; i < lines.size(); ++i) {
      std::istringstream fields(lines[i]);
      std::string file, mode, ms, why;
      std::getline(fields, file, '\t');
      std::getline(fields, mode, '\t');
      std::getline(fields, ms, '\t');
      std::getline(fields, why, '\t');
      Snapshot snap;
      snap.file = file;
      snap.path = snap_dir / file;
      snap.mode = static_cast<uint8_t>(std::strtoul(mode.c_str(), nullptr, 16));
      snap.ms = static_cast<uint32_t>(std::strtoul(ms.c_str(), nullptr, 10));
      snap.why = why;
      // A snapshot that cannot be read fails the test but is still added below, so snaps keeps one
      // entry for each row of the index.
      if (!read_indexed_png(snap.path, &snap)) {
        ADD_FAILURE() << "snapshot " << snap.path << " is not an indexed PNG";
      }
      run->snaps.push_back(std::move(snap));
    }
  }
  if (options.trace) run->trace_lines = split_lines(read_file(run->dir / "trace.txt"));
}

Run run_raw(const std::string& binary, const std::vector<std::string>& argv,
            const RunOptions& options) {
  Run run = empty_run();
  std::vector<std::string> full{executable(binary)};
  full.insert(full.end(), argv.begin(), argv.end());
  spawn_and_wait(full, options, &run);
  return run;
}

Run run_program(const std::string& binary, const std::vector<std::string>& args,
                const std::string& keys, const RunOptions& options) {
  Run run = empty_run();
  std::vector<std::string> argv;
  if (options.headless) argv.push_back("--headless");
  argv.push_back("--keys=" + keys);
  if (options.snap) argv.push_back("--snap=" + (run.dir / "snap").string());
  if (options.trace) argv.push_back("--trace=" + (run.dir / "trace.txt").string());
  if (options.wav) {
    run.wav = run.dir / "out.wav";
    argv.push_back("--wav=" + run.wav.string());
  }
  if (!options.clock.empty()) argv.push_back("--clock=" + options.clock);
  for (const std::string& a : args) argv.push_back(a);
  for (const std::string& a : options.extra) argv.push_back(a);

  std::vector<std::string> full{executable(binary)};
  full.insert(full.end(), argv.begin(), argv.end());
  spawn_and_wait(full, options, &run);
  read_outputs(&run, options);
  return run;
}

Run run_tessellon(const std::vector<std::string>& args, const std::string& keys,
                  const RunOptions& options) {
  return run_program("tessellon", args, keys, options);
}

bool read_indexed_png(const fs::path& path, Snapshot* out) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  // Made before the decoder's error jump is set, so that a jump back leaves it in place.
  std::vector<png_bytep> rows;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  // libpng reports errors by jumping back to this setjmp, so bad data met in any later call lands
  // in this branch, which frees everything and returns false. The null test comes first because
  // png_jmpbuf needs a valid png.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  const png_uint_32 w = png_get_image_width(png, info);
  const png_uint_32 h = png_get_image_height(png, info);
  png_colorp colors = nullptr;
  int ncolors = 0;
  const int depth = png_get_bit_depth(png, info);
  // Exactly 16 entries are required because Snapshot::palette has room for 16, and the copy below
  // reads that many.
  const bool ok = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE && depth <= 8 &&
                  png_get_PLTE(png, info, &colors, &ncolors) != 0 && ncolors == 16;
  if (!ok) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return false;
  }
  for (int i = 0; i < 16; ++i) {
    out->palette[i][0] = colors[i].red;
    out->palette[i][1] = colors[i].green;
    out->palette[i][2] = colors[i].blue;
  }
  // Pixels of 1, 2 or 4 bits come out one a byte, as colour numbers.
  if (depth < 8) png_set_packing(png);
  out->w = static_cast<int>(w);
  out->h = static_cast<int>(h);
  out->px.assign(static_cast<size_t>(w) * h, 0);
  rows.resize(h);
  // libpng writes the pixels straight into px through these pointers, so px must have its full
  // size before they are taken and must not be resized until the image is read.
  for (png_uint_32 y = 0; y < h; ++y) rows[y] = out->px.data() + static_cast<size_t>(y) * w;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return true;
}

fs::path keep_failure(const Snapshot& s) {
  const fs::path dir = fs::path(TESS_BINARY_DIR) / "test-failures" / test_name();
  std::error_code ec;
  fs::create_directories(dir, ec);
  const fs::path target = dir / (s.file.empty() ? std::string("snapshot.png") : s.file);
  // Errors of both file calls end in ec and are not reported, so a failed copy does not hide the
  // comparison's own message; the path returned is no proof that the file is there. A later
  // failure in the same test with the same file name overwrites the earlier copy.
  fs::copy_file(s.path, target, fs::copy_options::overwrite_existing, ec);
  return target;
}

::testing::AssertionResult has_rect(const Snapshot& s, Rect r, uint8_t color) {
  if (!in_rect(s, r)) {
    return ::testing::AssertionFailure()
           << "rectangle (" << r.x0 << "," << r.y0 << ")-(" << r.x1 << "," << r.y1
           << ") is not inside the " << s.w << "x" << s.h << " snapshot " << s.file;
  }
  for (int y = r.y0; y <= r.y1; ++y) {
    for (int x = r.x0; x <= r.x1; ++x) {
      if (s.at(x, y) != color) {
        return ::testing::AssertionFailure()
               << "snapshot " << s.file << " (" << s.ms << " ms): pixel (" << x << "," << y
               << ") is colour " << int(s.at(x, y)) << ", expected " << int(color) << " over ("
               << r.x0 << "," << r.y0 << ")-(" << r.x1 << "," << r.y1 << "); kept as "
               << keep_failure(s).string();
      }
    }
  }
  return ::testing::AssertionSuccess();
}

std::optional<Point> first_difference(const Snapshot& a, const Snapshot& b, std::optional<Rect> r) {
  // Two sizes cannot be compared pixel by pixel, so the corner stands for the difference.
  // same_pixels checks the sizes first and names them instead.
  if (a.w != b.w || a.h != b.h) return Point{0, 0};
  // The rectangle is not checked against the picture: outside it both snapshots give 255, so those
  // pixels count as equal. same_pixels refuses such a rectangle beforehand.
  const Rect area = r.value_or(whole(a));
  for (int y = area.y0; y <= area.y1; ++y) {
    for (int x = area.x0; x <= area.x1; ++x) {
      if (a.at(x, y) != b.at(x, y)) return Point{x, y};
    }
  }
  return std::nullopt;
}

::testing::AssertionResult same_pixels(const Snapshot& expected, const Snapshot& actual,
                                       std::optional<Rect> r) {
  if (expected.w != actual.w || expected.h != actual.h) {
    return ::testing::AssertionFailure()
           << "snapshot " << actual.file << " is " << actual.w << "x" << actual.h << ", "
           << expected.file << " is " << expected.w << "x" << expected.h << "; kept as "
           << keep_failure(actual).string();
  }
  // Testing one snapshot is enough, as the sizes are known to be equal here.
  if (r && !in_rect(actual, *r)) {
    return ::testing::AssertionFailure() << "rectangle outside the snapshot " << actual.file;
  }
  const auto diff = first_difference(expected, actual, r);
  if (!diff) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "snapshot " << actual.file << " differs from " << expected.file << " first at ("
         << diff->x << "," << diff->y << "): colour " << int(actual.at(diff->x, diff->y))
         << " instead of " << int(expected.at(diff->x, diff->y)) << "; kept as "
         << keep_failure(actual).string();
}

int count_color(const Snapshot& s, uint8_t color, std::optional<Rect> r) {
  const Rect area = r.value_or(whole(s));
  int count = 0;
  for (int y = area.y0; y <= area.y1; ++y) {
    for (int x = area.x0; x <= area.x1; ++x) count += s.at(x, y) == color;
  }
  return count;
}

::testing::AssertionResult same_files(const fs::path& expected, const fs::path& actual) {
  // Maps each regular file's path below the folder to its full path, so the two trees can be
  // matched by key. The ordered map makes faults come out in name order, and a folder that does
  // not exist gives an empty map.
  const auto files_in = [](const fs::path& dir) {
    std::map<std::string, fs::path> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
      if (it->is_regular_file()) files[fs::relative(it->path(), dir).string()] = it->path();
    }
    return files;
  };
  const auto want = files_in(expected);
  const auto got = files_in(actual);
  // Without this, a mistyped expected folder would match an empty actual one and the test would
  // pass.
  if (want.empty()) return ::testing::AssertionFailure() << expected << " holds no file";
  std::vector<std::string> faults;
  for (const auto& [name, path] : want) {
    const auto other = got.find(name);
    if (other == got.end()) {
      faults.push_back(name + " is missing");
      continue;
    }
    const std::string a = read_file(path);
    const std::string b = read_file(other->second);
    if (a == b) continue;
    const auto at = std::mismatch(a.begin(), a.end(), b.begin(), b.end()).first;
    faults.push_back(name + " differs from byte " + std::to_string(at - a.begin()) + " (line " +
                     std::to_string(std::count(a.begin(), at, '\n') + 1) + "; " +
                     std::to_string(a.size()) + " bytes expected, " + std::to_string(b.size()) +
                     " got)");
  }
  for (const auto& entry : got) {
    if (want.count(entry.first) == 0) faults.push_back(entry.first + " is one too many");
  }
  if (faults.empty()) return ::testing::AssertionSuccess();
  // The first few name the fault; a whole run's snapshots after a divergence say no more.
  auto failure = ::testing::AssertionFailure();
  // Files that are one too many count as faults as well, so the first number can be larger than
  // the second.
  failure << faults.size() << " of " << want.size() << " files wrong:";
  for (size_t i = 0; i < faults.size() && i < 5; ++i) failure << "\n  " << faults[i];
  return failure;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  // When the file could not be opened nothing is inserted, which leaves the result empty.
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace scenario
