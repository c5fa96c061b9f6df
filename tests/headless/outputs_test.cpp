// The program's outputs never destroy what was there: an output that is an input or another
// output is refused before the run, a failed write leaves no partial file, a snapshot folder
// holds one whole run, relative outputs stay where they were named from.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/scenario.h"

namespace {
namespace fs = std::filesystem;
using scenario::RunOptions;

int count_lines(const std::string& text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

// A folder for one test, holding a copy of the book's library.
struct Folder {
  fs::path dir;
  Folder() {
    dir = fs::temp_directory_path() /
          ("tess_outputs_" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
           std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(fs::path(TESS_BINARY_DIR) / "iter.gxl", dir / "iter.gxl");
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  void write(const std::string& name, const std::string& text) const {
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  std::string read(const std::string& name) const { return scenario::read_file(dir / name); }
  // Names in the folder starting with a dot: temporary files left behind.
  int hidden() const {
    int n = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
      n += e.path().filename().string()[0] == '.';
    }
    return n;
  }
  // tessellon run in this folder with exactly these arguments.
  scenario::Run run(const std::vector<std::string>& argv) const {
    RunOptions options;
    options.cwd = dir;
    return scenario::run_raw("tessellon", argv, options);
  }
  // A bash command in this folder, $T standing for tessellon (bash, because it changes into
  // folders deeper than a path may be long).
  scenario::Run shell(const std::string& command) const {
    RunOptions options;
    options.cwd = dir;
    const std::string t = (fs::path(TESS_BINARY_DIR) / "tessellon").string();
    return scenario::run_raw("/bin/bash", {"-c", "T='" + t + "'; " + command}, options);
  }
};

TEST(Outputs, AnOutputThatIsAnInputOrAnotherOutputIsRefusedUpFront) {
  Folder f;
  f.write("kept.txt", "what was there");
  f.write("keys.txt", "esc");
  fs::create_directories(f.dir / "sub");
  fs::create_directories(f.dir / "snaps");
  fs::create_symlink("iter.gxl", f.dir / "alias.gxl");
  fs::create_hard_link(f.dir / "kept.txt", f.dir / "sub" / "again.txt");
  const std::string library = f.read("iter.gxl");
  const std::vector<std::vector<std::string>> cases = {
      {"--trace", "iter.gxl"},
      {"--wav", "iter.gxl"},
      {"--trace", "alias.gxl"},
      {"--wav", "sub/../iter.gxl"},
      {"--dir", "sub", "--trace", "sub/iter.gxl"},
      {"--wav", "kept.txt", "--trace", "kept.txt"},
      {"--wav", "kept.txt", "--trace", "sub/again.txt"},
      {"--wav", "new.wav", "--trace", "./new.wav"},
      {"--keys-file", "keys.txt", "--trace", "keys.txt"},
      {"--snap", "snaps", "--trace", "snaps/trace.txt"},
      {"--snap", "snaps", "--wav", "snaps"},
      {"--trace", "kept.txt", "--snap", "/dev/full"},
  };
  for (std::vector<std::string> argv : cases) {
    const std::string what = argv[argv.size() - 2] + " " + argv.back();
    argv.insert(argv.begin(), "--headless");
    if (argv[1] != "--keys-file") argv.push_back("--keys=esc");
    const scenario::Run run = f.run(argv);
    EXPECT_EQ(run.status, 2) << what << ": " << run.err;
    EXPECT_EQ(count_lines(run.err), 1) << what << ": " << run.err;
    EXPECT_EQ(f.read("kept.txt"), "what was there") << what;
  }
  EXPECT_EQ(f.read("iter.gxl"), library);
  EXPECT_FALSE(fs::exists(f.dir / "new.wav"));
  EXPECT_EQ(f.hidden(), 0);
}

// A second run into the folder of a first replaces its snapshots as a whole; a folder that
// holds anything else is refused and kept as it is.
TEST(Outputs, ASnapshotFolderHoldsOneWholeRun) {
  Folder f;
  ASSERT_EQ(f.run({"--headless", "--snap", "snaps", "--keys", "space right esc"}).status, 0);
  const auto count = [&] {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(f.dir / "snaps")) ++n;
    return n;
  };
  const int first = count();
  EXPECT_GE(first, 4);
  ASSERT_EQ(f.run({"--headless", "--snap", "snaps", "--keys", "esc esc"}).status, 0);
  EXPECT_EQ(count(), 3);  // 0000.png, 0001.png and the index
  EXPECT_EQ(count_lines(f.read("snaps/index.tsv")), 3);
  EXPECT_EQ(f.hidden(), 0);

  f.write("snaps/notes.txt", "mine");
  const scenario::Run refused = f.run({"--headless", "--snap", "snaps", "--keys", "esc esc"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("notes.txt"), std::string::npos) << refused.err;
  EXPECT_EQ(f.read("snaps/notes.txt"), "mine");
  EXPECT_EQ(count(), 4);
}

// Writes cut short by a file size limit: each failure is one line naming its file, nothing
// half written is left, and what was there before stays.
TEST(Outputs, AFailedWriteLeavesNoPartialFile) {
  Folder f;
  f.write("out.wav", "an older sound");
  const struct {
    const char* options;
    const char* named;
  } cases[] = {
      {"--wav out.wav", "out.wav"},
      {"--snap snaps", "snaps/0000.png"},
      {"--trace trace.txt --keys-file keys.txt", "trace.txt"},
  };
  // Enough keys to make a trace longer than the limit.
  std::string keys;
  for (int i = 0; i < 2000; ++i) keys += "left ";
  f.write("keys.txt", "space " + keys + "esc");
  for (const auto& c : cases) {
    const scenario::Run run = f.shell(
        std::string("trap '' XFSZ; ulimit -f 4; exec \"$T\" --headless ") + c.options +
        (std::string(c.options).find("keys") != std::string::npos ? "" : " --keys 'space esc'"));
    EXPECT_EQ(run.status, 2) << c.options << ": " << run.err;
    EXPECT_EQ(count_lines(run.err), 1) << run.err;
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
  }
  EXPECT_EQ(f.read("out.wav"), "an older sound");
  EXPECT_FALSE(fs::exists(f.dir / "snaps"));
  EXPECT_FALSE(fs::exists(f.dir / "trace.txt"));
  EXPECT_EQ(f.hidden(), 0);
}

// An output through a symbolic link replaces the file the link names and keeps the link; the
// system's own names are written in place.
TEST(Outputs, LinksKeepPointingWhereTheyDid) {
  Folder f;
  f.write("real.txt", "old");
  fs::create_symlink("real.txt", f.dir / "link.txt");
  ASSERT_EQ(f.run({"--headless", "--keys", "esc esc", "--trace", "link.txt"}).status, 0);
  EXPECT_TRUE(fs::is_symlink(f.dir / "link.txt"));
  EXPECT_EQ(f.read("real.txt").rfind("1.001 mode 0x12\n", 0), 0u) << f.read("real.txt");
  fs::create_directory(f.dir / "snaps");
  fs::create_directory_symlink("snaps", f.dir / "snaplink");
  for (int run = 0; run < 2; ++run) {  // made, then replaced as a whole
    ASSERT_EQ(f.run({"--headless", "--keys", "esc esc", "--snap", "snaplink"}).status, 0);
  }
  EXPECT_TRUE(fs::is_symlink(f.dir / "snaplink"));
  EXPECT_EQ(count_lines(f.read("snaps/index.tsv")), 3);
  EXPECT_EQ(f.hidden(), 0);
  if (::geteuid() != 0) {  // as the superuser a fault here would replace the system's link
    const scenario::Run run =
        f.shell("\"$T\" --headless --keys 'esc esc' --trace /dev/stdout > out.txt");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(f.read("out.txt"), f.read("real.txt"));
    EXPECT_TRUE(fs::is_symlink("/dev/stdout"));
  }
}

// Relative outputs are written where they were named from, through --dir and from a working
// folder deeper than any path may be long.
TEST(Outputs, RelativeOutputsStayInTheStartingFolder) {
  Folder f;
  fs::create_directories(f.dir / "book");
  fs::rename(f.dir / "iter.gxl", f.dir / "book" / "iter.gxl");
  std::string path;
  for (int i = 0; i < 40; ++i) path += std::string(120, 'a' + i % 26) + "/";
  const std::string book = (f.dir / "book").string();
  const scenario::Run run =
      f.shell("for d in $(echo " + path +
              " | tr / ' '); do mkdir $d && cd $d || exit 9; done; "
              "\"$T\" --headless --dir " +
              book +
              " --trace t.txt --wav w.wav --snap s --keys 'esc esc'; "
              "s=$?; test -s t.txt && test -s w.wav && test -s s/index.tsv && exit $s; exit 8");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(fs::exists(f.dir / "book" / "t.txt"));
  f.shell("rm -rf " + path.substr(0, 120));  // a tree deeper than a path may be long
}

// --keys-file gives the same run as --keys, from a file or standard input, at any length.
TEST(Outputs, KeysFromAFileOrStandardInput) {
  Folder f;
  std::string script = "space ";
  for (int i = 0; i < 30000; ++i) script += "left right ";  // more than one argument may hold
  script += "\n esc\n";
  f.write("keys.txt", script);
  const scenario::Run by_file =
      f.run({"--headless", "--keys-file", "keys.txt", "--trace", "a.txt"});
  EXPECT_EQ(by_file.status, 0) << by_file.err;
  const scenario::Run by_stdin =
      f.shell("\"$T\" --headless --keys-file - --trace b.txt < keys.txt");
  EXPECT_EQ(by_stdin.status, 0) << by_stdin.err;
  EXPECT_FALSE(f.read("a.txt").empty());
  EXPECT_EQ(f.read("a.txt"), f.read("b.txt"));
  for (const std::vector<std::string>& argv :
       {std::vector<std::string>{"--headless", "--keys-file", "missing.txt"},
        {"--headless", "--keys-file", "keys.txt", "--keys", "esc"},
        {"--headless", "--keys", "space \x1b[2J\xff"}}) {
    const scenario::Run run = f.run(argv);
    EXPECT_EQ(run.status, 2) << argv.back();
    EXPECT_EQ(count_lines(run.err), 1) << run.err;
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << "raw bytes on the terminal";
  }
  EXPECT_NE(f.run({"--headless", "--keys", "\x1b[2J\xff"}).err.find("\\x1B[2J\\xFF"),
            std::string::npos);
}

}  // namespace
