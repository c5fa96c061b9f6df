// Faults injected into the file calls of whole runs (strace's syscall fault injection: the
// Nth write fails with ENOSPC, the Nth read (or positioned read) of an input with EIO, the Nth
// rename with EXDEV), for every N a clean run makes: each run ends in its status with at most one
// line, leaves every output complete or absent, no temporary file, and its inputs as they were.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/scenario.h"

namespace {
namespace fs = std::filesystem;

constexpr char kStrace[] = "/usr/bin/strace";

// Every regular file under `dir` by its path relative to it, with its bytes.
std::map<std::string, std::string> files_in(const fs::path& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (e.is_regular_file()) {
      out[fs::relative(e.path(), dir).string()] = scenario::read_file(e.path());
    }
  }
  return out;
}

// A fresh work folder `dir` holding a copy of the built iter.gxl, with `setup`'s commands run
// in it; `options` then runs commands there. A failed step is a fatal failure of the test.
void prepare_folder(const fs::path& dir, const std::vector<std::vector<std::string>>& setup,
                    scenario::RunOptions* options) {
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(fs::path(TESS_BINARY_DIR) / "iter.gxl", dir / "iter.gxl");
  options->cwd = dir;
  for (const auto& step : setup) {
    ASSERT_EQ(scenario::run_raw(step[0], {step.begin() + 1, step.end()}, *options).status, 0);
  }
}

struct Fault {
  const char* calls;  // strace's syscall list
  const char* error;
  bool inputs_only;  // count only the calls on the run's inputs (strace -P)
};

const Fault kFaults[] = {
    {"write", "ENOSPC", false},
    {"read,pread64", "EIO", true},
    {"rename,renameat,renameat2", "EXDEV", false},
};

struct Command {
  std::string name;
  std::vector<std::vector<std::string>> setup;  // run first, in the work folder beside iter.gxl
  std::vector<std::string> argv;                // then this, under the faults
  std::vector<std::string> inputs;              // files it reads (all must stay as they were)
  std::vector<std::string> outputs;             // files or folders it writes
  int fault_status;                             // how a run whose output fails ends
  int read_status;                              // how a run whose input fails ends
  bool outputs_show_inputs;  // an input that cannot be read changes what the outputs hold
  const char* says;          // the start of its one line
};

// The number of the traced calls a clean run makes.
int count_calls(const fs::path& dir, const std::vector<std::string>& trace_args, const Command& c) {
  std::vector<std::string> argv = trace_args;
  argv.insert(argv.end(), c.argv.begin(), c.argv.end());
  scenario::RunOptions options;
  options.cwd = dir;
  scenario::run_raw(kStrace, argv, options);
  std::ifstream log(dir / "strace.log");
  int n = 0;
  for (std::string line; std::getline(log, line);) n += line.find(" = ") != std::string::npos;
  fs::remove(dir / "strace.log");
  return n;
}

void run_with_faults(const Command& c) {
  if (!fs::exists(kStrace)) GTEST_SKIP() << "strace is not installed";
  const fs::path dir =
      fs::temp_directory_path() / ("tess_faults_" + c.name + "_" + std::to_string(::getpid()));
  scenario::RunOptions options;
  ASSERT_NO_FATAL_FAILURE(prepare_folder(dir, c.setup, &options));
  const std::map<std::string, std::string> inputs = files_in(dir);
  const scenario::Run clean =
      scenario::run_raw(c.argv[0], {c.argv.begin() + 1, c.argv.end()}, options);
  ASSERT_EQ(clean.status, 0) << clean.err;
  const std::map<std::string, std::string> complete = files_in(dir);
  const auto clear_outputs = [&] {
    for (const std::string& out : c.outputs) fs::remove_all(dir / out);
  };
  clear_outputs();
  int runs = 0;
  for (const Fault& f : kFaults) {
    // LeakSanitizer cannot stop a process that a tracer holds; the sanitizer build's other
    // checks stay on.
    std::vector<std::string> trace = {"-f",
                                      "-o",
                                      "strace.log",
                                      "-E",
                                      "ASAN_OPTIONS=detect_leaks=0",
                                      "-e",
                                      std::string("trace=") + f.calls};
    if (f.inputs_only) {
      for (const std::string& input : c.inputs) {
        trace.insert(trace.end(), {"-P", (dir / input).string()});
      }
    }
    const int calls = count_calls(dir, trace, c);
    clear_outputs();
    // Every call up to 25, else a spread of them.
    const int step = std::max(1, calls / 25);
    int told = 0;  // runs that said something: the faults did reach the run
    for (int n = 1; n <= calls; n += step) {
      SCOPED_TRACE(std::string(f.calls) + " #" + std::to_string(n) + " of " +
                   std::to_string(calls));
      std::vector<std::string> argv = trace;
      argv.insert(argv.end(), {"-e", "inject=" + std::string(f.calls) + ":error=" + f.error +
                                         ":when=" + std::to_string(n)});
      argv.insert(argv.end(), c.argv.begin(), c.argv.end());
      const scenario::Run run = scenario::run_raw(kStrace, argv, options);
      std::string injected;
      {
        std::ifstream log(dir / "strace.log");
        for (std::string line; std::getline(log, line);) {
          if (line.find("(INJECTED)") != std::string::npos) injected = line;
        }
      }
      fs::remove(dir / "strace.log");
      if (run.err.find("Sanitizer") != std::string::npos &&
          run.err.find("CHECK failed") != std::string::npos) {
        // The sanitizer build's runtime writes for itself too; a fault there is its own.
        fs::remove_all(dir);
        fs::create_directories(dir);
        for (const auto& [name, bytes] : inputs) {
          fs::create_directories((dir / name).parent_path());
          std::ofstream(dir / name, std::ios::binary) << bytes;
        }
        continue;
      }
      ++runs;
      // The line itself may be what failed to be written.
      const bool on_stderr = injected.find("write(2,") != std::string::npos;
      const bool read_fault = std::string(f.calls).rfind("read", 0) == 0;
      const int failed = read_fault ? c.read_status : c.fault_status;
      EXPECT_TRUE(run.status == 0 || run.status == failed) << run.status << ": " << run.err << "\n"
                                                           << injected;
      told += !run.err.empty();
      if (!on_stderr) {
        EXPECT_LE(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        if (!run.err.empty()) {
          EXPECT_EQ(run.err.rfind(c.says, 0), 0u) << run.err;
        }
        if (run.status != 0) {
          EXPECT_FALSE(run.err.empty());
        }
      }
      // Every file is complete or absent; nothing half written, nothing left beside.
      for (const auto& [name, bytes] : files_in(dir)) {
        EXPECT_TRUE(name[0] != '.' && name.find("/.") == std::string::npos)
            << "left behind: " << name;
        const auto was = complete.find(name);
        if (was == complete.end()) {
          ADD_FAILURE() << "a file no clean run makes: " << name;
        } else if (!(read_fault && c.outputs_show_inputs) || inputs.count(name) != 0) {
          EXPECT_EQ(bytes == was->second, true) << name << " is not the complete file";
        }
      }
      for (const auto& [name, bytes] : inputs) {
        EXPECT_EQ(scenario::read_file(dir / name) == bytes, true) << name << " changed";
      }
      if (run.status == 0) {
        for (const std::string& out : c.outputs) EXPECT_TRUE(fs::exists(dir / out)) << out;
      }
      clear_outputs();
    }
    EXPECT_GT(told, 0) << f.calls;
  }
  EXPECT_GT(runs, 3);
  fs::remove_all(dir);
}

TEST(Faults, TheProgramsOutputs) {
  const std::string t = (fs::path(TESS_BINARY_DIR) / "tessellon").string();
  // A library that cannot be read is told in one line and the book goes on without it.
  run_with_faults({"tessellon",
                   {},
                   {t, "--headless", "--keys", "space esc", "--snap", "s", "--trace", "t.txt",
                    "--wav", "w.wav"},
                   {"iter.gxl"},
                   {"s", "t.txt", "w.wav"},
                   2,
                   0,
                   true,
                   "tessellon: "});
}

TEST(Faults, GxlExtractAndPack) {
  const std::string g = (fs::path(TESS_BINARY_DIR) / "gxl").string();
  run_with_faults({"extract",
                   {},
                   {g, "extract", "iter.gxl", "menu2.pcx", "m.png"},
                   {"iter.gxl"},
                   {"m.png"},
                   1,
                   1,
                   false,
                   "gxl: "});
  run_with_faults({"pack",
                   {{g, "extract", "iter.gxl", "dots1.pcx", "dots1.pcx"},
                    {g, "extract", "iter.gxl", "menu2.pcx", "menu2.pcx"}},
                   {g, "pack", "two.gxl", "dots1.pcx", "menu2.pcx"},
                   {"dots1.pcx", "menu2.pcx"},
                   {"two.gxl"},
                   1,
                   1,
                   false,
                   "gxl: "});
}

// SIGTERM delivered at the Nth call of a kind (strace's inject=...:signal=), for every N a
// run makes: before the handlers are in place, while the program runs, and at every step of
// completing the files. Each run ends killed before any output exists, or with 0 or 143 and
// every output whole: the trace ending in its exit line, the WAV's sizes those of its file,
// the index listing every picture; and nothing left beside them.
TEST(Faults, AStopSignalAtAnyCallLosesNoFile) {
  if (!fs::exists(kStrace)) GTEST_SKIP() << "strace is not installed";
  const fs::path dir =
      fs::temp_directory_path() / ("tess_faults_signal_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(fs::path(TESS_BINARY_DIR) / "iter.gxl", dir / "iter.gxl");
  const std::string t = (fs::path(TESS_BINARY_DIR) / "tessellon").string();
  const std::vector<std::string> run = {t,   "--headless", "--keys", "space esc", "--snap",
                                        "s", "--trace",    "t.txt",  "--wav",     "w.wav"};
  scenario::RunOptions options;
  options.cwd = dir;
  int runs = 0;
  for (const char* calls :
       {"rt_sigaction", "openat", "write", "renameat,renameat2,rename", "unlinkat", "close"}) {
    std::vector<std::string> trace = {"-f",
                                      "-o",
                                      "strace.log",
                                      "-E",
                                      "ASAN_OPTIONS=detect_leaks=0",
                                      "-e",
                                      std::string("trace=") + calls};
    std::vector<std::string> argv = trace;
    argv.insert(argv.end(), run.begin(), run.end());
    scenario::run_raw(kStrace, argv, options);
    int count = 0;
    {
      std::ifstream log(dir / "strace.log");
      for (std::string line; std::getline(log, line);)
        count += line.find(" = ") != std::string::npos;
    }
    for (const char* out : {"s", "t.txt", "w.wav", "strace.log"}) fs::remove_all(dir / out);
    const int step = std::max(1, count / 25);
    for (int n = 1; n <= count; n += step) {
      SCOPED_TRACE(std::string(calls) + " #" + std::to_string(n) + " of " + std::to_string(count));
      argv = trace;
      argv.insert(argv.end(), {"-e", std::string("inject=") + calls +
                                         ":signal=SIGTERM:when=" + std::to_string(n)});
      argv.insert(argv.end(), run.begin(), run.end());
      const scenario::Run r = scenario::run_raw(kStrace, argv, options);
      ++runs;
      fs::remove(dir / "strace.log");
      for (const auto& e : fs::recursive_directory_iterator(dir)) {
        EXPECT_NE(e.path().filename().string()[0], '.') << "left behind: " << e.path();
      }
      const bool any =
          fs::exists(dir / "t.txt") || fs::exists(dir / "w.wav") || fs::exists(dir / "s");
      if (any) {
        EXPECT_TRUE(r.status == 0 || r.status == 143) << r.status << ": " << r.err;
        const std::string trace_text = scenario::read_file(dir / "t.txt");
        EXPECT_NE(trace_text.find(" exit "), std::string::npos) << trace_text;
        const std::string wav = scenario::read_file(dir / "w.wav");
        ASSERT_GE(wav.size(), 44u);
        const uint32_t data = static_cast<uint8_t>(wav[40]) | static_cast<uint8_t>(wav[41]) << 8 |
                              static_cast<uint8_t>(wav[42]) << 16 |
                              static_cast<uint32_t>(static_cast<uint8_t>(wav[43])) << 24;
        EXPECT_EQ(data + 44, wav.size());
        int pictures = 0;
        for (const auto& e : fs::directory_iterator(dir / "s")) {
          pictures += e.path().extension() == ".png";
        }
        const std::string index = scenario::read_file(dir / "s" / "index.tsv");
        EXPECT_EQ(std::count(index.begin(), index.end(), '\n'), pictures + 1);
      } else {
        EXPECT_TRUE(r.status == 143 || r.status == 0) << r.status << ": " << r.err;
      }
      for (const char* out : {"s", "t.txt", "w.wav"}) fs::remove_all(dir / out);
    }
  }
  EXPECT_GT(runs, 20);
  fs::remove_all(dir);
}

// SIGTERM at every call, one run for each, from where an output's completion begins to the
// end of the run: for the host, every call after the last snapshot of a run that writes every
// kind of output (snapshots, trace, WAV, recording, text, video); for gxl, every call from its
// output's temporary file on, for each command that writes. Each run ends as the clean run does
// or with 143, with every output there and the same as the clean run's (the video the same
// size: its header holds a random number), the inputs as they were and nothing left beside.
struct Completion {
  std::string name;
  std::vector<std::vector<std::string>> setup;  // run first, in the folder beside iter.gxl
  std::vector<std::string> argv;
  std::vector<std::string> outputs;
  // Where completion begins in a trace of the run: after the last line holding `after_last`,
  // or at the first holding `from_first`.
  const char* after_last;
  const char* from_first;
};

// One call the run makes: its name and its number among the main thread's calls of that name.
struct Call {
  std::string name;
  int nth;
};

std::vector<Call> completion_calls(const fs::path& log_path, const Completion& c) {
  std::vector<std::string> lines;
  {
    std::ifstream log(log_path);
    for (std::string line; std::getline(log, line);) lines.push_back(line);
  }
  const std::string main_pid = lines.empty() ? "" : lines[0].substr(0, lines[0].find(' '));
  size_t start = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (c.after_last != nullptr && lines[i].find(c.after_last) != std::string::npos) start = i + 1;
    if (c.from_first != nullptr && lines[i].find(c.from_first) != std::string::npos) {
      start = i;
      break;
    }
  }
  std::map<std::string, int> seen;
  std::vector<Call> calls;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.rfind(main_pid + " ", 0) != 0) continue;
    const size_t at = line.find_first_not_of(' ', main_pid.size());
    const size_t paren = line.find('(', at);
    if (at == std::string::npos || paren == std::string::npos || line[at] == '<' ||
        line[at] == '+' || line[at] == '-') {
      continue;
    }
    const std::string name = line.substr(at, paren - at);
    const int nth = ++seen[name];
    if (i >= start) calls.push_back({name, nth});
  }
  return calls;
}

TEST(Faults, AStopSignalAtEveryCallOfCompletionLosesNoFile) {
  if (!fs::exists(kStrace)) GTEST_SKIP() << "strace is not installed";
  const std::string probe = (fs::path(TESS_BINARY_DIR) / "tess_probe").string();
  const std::string g = (fs::path(TESS_BINARY_DIR) / "gxl").string();
  const std::vector<Completion> commands = {
      {"host",
       {},
       {probe,     "--headless", "--keys",       "g s q",    "--snap",      "s",      "--trace",
        "t.txt",   "--wav",      "w.wav",        "--record", "r.txt",       "--text", "x.txt",
        "--video", "v.mkv",      "--video-size", "64x48",    "--video-fps", "5"},
       {"s", "t.txt", "w.wav", "r.txt", "x.txt", "v.mkv"},
       ".png.tmp-",
       nullptr},
      {"extract-png",
       {},
       {g, "extract", "iter.gxl", "menu2.pcx", "m.png"},
       {"m.png"},
       nullptr,
       ".tmp-"},
      {"extract-raw",
       {},
       {g, "extract", "iter.gxl", "menu2.pcx", "m.pcx"},
       {"m.pcx"},
       nullptr,
       ".tmp-"},
      {"pack",
       {{g, "extract", "iter.gxl", "dots1.pcx", "dots1.pcx"},
        {g, "extract", "iter.gxl", "menu2.pcx", "menu2.pcx"}},
       {g, "pack", "two.gxl", "dots1.pcx", "menu2.pcx"},
       {"two.gxl"},
       nullptr,
       ".tmp-"},
      {"pcx",
       {{g, "extract", "iter.gxl", "dots1.pcx", "dots1.png"}},
       {g, "pcx", "dots1.png", "d.pcx"},
       {"d.pcx"},
       nullptr,
       ".tmp-"},
  };
  for (const Completion& c : commands) {
    SCOPED_TRACE(c.name);
    const fs::path dir = fs::temp_directory_path() /
                         ("tess_faults_completion_" + c.name + "_" + std::to_string(::getpid()));
    scenario::RunOptions options;
    ASSERT_NO_FATAL_FAILURE(prepare_folder(dir, c.setup, &options));
    const std::map<std::string, std::string> before = files_in(dir);
    const scenario::Run clean =
        scenario::run_raw(c.argv[0], {c.argv.begin() + 1, c.argv.end()}, options);
    const std::map<std::string, std::string> complete = files_in(dir);
    for (const std::string& out : c.outputs) ASSERT_TRUE(fs::exists(dir / out)) << out;
    for (const std::string& out : c.outputs) fs::remove_all(dir / out);
    std::vector<std::string> argv = {"-f",
                                     "-o",
                                     "strace.log",
                                     "-E",
                                     "ASAN_OPTIONS=detect_leaks=0",
                                     "-e",
                                     "trace=%file,%desc,%signal"};
    argv.insert(argv.end(), c.argv.begin(), c.argv.end());
    scenario::run_raw(kStrace, argv, options);
    const std::vector<Call> calls = completion_calls(dir / "strace.log", c);
    for (const std::string& out : c.outputs) fs::remove_all(dir / out);
    fs::remove(dir / "strace.log");
    EXPECT_GT(calls.size(), c.outputs.size() * 2) << "no completion found in the trace";
    for (const Call& call : calls) {
      SCOPED_TRACE(call.name + " #" + std::to_string(call.nth));
      argv = {"-f",
              "-o",
              "/dev/null",
              "-E",
              "ASAN_OPTIONS=detect_leaks=0",
              "-e",
              "trace=" + call.name,
              "-e",
              "inject=" + call.name + ":signal=SIGTERM:when=" + std::to_string(call.nth)};
      argv.insert(argv.end(), c.argv.begin(), c.argv.end());
      const scenario::Run r = scenario::run_raw(kStrace, argv, options);
      EXPECT_TRUE(r.status == clean.status || r.status == 143) << r.status << ": " << r.err;
      for (const auto& [name, bytes] : files_in(dir)) {
        EXPECT_TRUE(name[0] != '.' && name.find("/.") == std::string::npos)
            << "left behind: " << name;
        const auto was = complete.find(name);
        if (was == complete.end()) {
          ADD_FAILURE() << "a file the clean run does not make: " << name;
        } else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".mkv") == 0) {
          EXPECT_EQ(bytes.size(), was->second.size()) << name << " is not the complete video";
        } else {
          EXPECT_EQ(bytes == was->second, true) << name << " is not the complete file";
        }
      }
      for (const std::string& out : c.outputs) EXPECT_TRUE(fs::exists(dir / out)) << out << " lost";
      for (const auto& [name, bytes] : before) {
        EXPECT_EQ(scenario::read_file(dir / name) == bytes, true) << name << " changed";
      }
      for (const std::string& out : c.outputs) fs::remove_all(dir / out);
    }
    fs::remove_all(dir);
  }
}

}  // namespace
