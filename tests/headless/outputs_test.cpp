// The program's outputs never destroy what was there: an output that is an input or another
// output is refused before the run, a failed write leaves no partial file, a snapshot folder
// holds one whole run, relative outputs stay where they were named from.
#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/sanitizer.h"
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
      // A dangling link leads to the file it would make, which the other output writes.
      {"--trace", "dangling", "--wav", "t2.txt"},
      {"--dir", "sub", "--trace", "to-library"},
      {"--keys-file", "snaps/index.tsv", "--snap", "snaps"},
      {"--keys-file", "snaps/0000.png", "--snap", "snaps"},
      {"--wav", "/dev/stdout", "--trace", "/dev/stdout"},
  };
  fs::create_symlink("t2.txt", f.dir / "dangling");
  fs::copy_file(f.dir / "iter.gxl", f.dir / "sub" / "iter.gxl");
  fs::create_symlink("sub/iter.gxl", f.dir / "to-library");
  f.write("snaps/index.tsv", "esc esc");
  f.write("snaps/0000.png", "esc esc");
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
  EXPECT_EQ(f.read("sub/iter.gxl"), library);
  EXPECT_EQ(f.read("snaps/index.tsv"), "esc esc");
  EXPECT_EQ(f.read("snaps/0000.png"), "esc esc");
  EXPECT_FALSE(fs::exists(f.dir / "new.wav"));
  EXPECT_FALSE(fs::exists(f.dir / "t2.txt"));
  EXPECT_EQ(f.hidden(), 0);
}

// Standard input, as the key script, is an input by any of its names.
TEST(Outputs, StandardInputAsTheKeyScriptIsNeverWrittenOver) {
  Folder f;
  f.write("k.txt", "space esc esc");
  for (const char* output : {"--trace /dev/stdin", "--wav /proc/self/fd/0", "--trace k.txt"}) {
    const scenario::Run run =
        f.shell(std::string("\"$T\" --headless --keys-file - ") + output + " < k.txt");
    EXPECT_EQ(run.status, 2) << output << ": " << run.err;
    EXPECT_EQ(count_lines(run.err), 1) << run.err;
    EXPECT_EQ(f.read("k.txt"), "space esc esc") << output;
  }
  EXPECT_EQ(f.hidden(), 0);
}

// The run's own descriptors, named through /proc/self/fd, are no way around the checks: not
// another output's temporary file (renamed over it, the trace would hold the WAV), nor the
// run's own signal pipe (filled, the run would wait for ever, deaf to SIGTERM), nor the
// folder the snapshots are written into (the WAV would be carried into the snapshot folder).
// Every descriptor the run may hold while its outputs open is tried, with nothing inherited.
TEST(Outputs, TheRunsOwnDescriptorsAreNoWayAroundTheChecks) {
  Folder f;
  ASSERT_EQ(f.run({"--headless", "--keys", "esc esc", "--trace", "t.txt"}).status, 0);
  const std::string whole = f.read("t.txt");
  for (int fd = 3; fd <= 24; ++fd) {
    for (const std::string& outputs : {std::string("--trace t.txt --wav /proc/self/fd/"),
                                       std::string("--snap s --wav /proc/self/fd/")}) {
      fs::remove(f.dir / "t.txt");
      fs::remove_all(f.dir / "s");
      const std::string given = outputs + std::to_string(fd) + (outputs[2] == 's' ? "/x.wav" : "");
      const scenario::Run run = f.shell(
          "for fd in $(seq 3 30); do eval \"exec $fd>&-\"; done; exec \"$T\" --headless --keys "
          "'esc esc' " +
          given);
      EXPECT_TRUE(run.status == 0 || run.status == 2)
          << given << ": " << run.status << " " << run.err;
      EXPECT_LE(count_lines(run.err), 1) << given << ": " << run.err;
      if (run.status == 0 && fs::exists(f.dir / "t.txt")) {
        EXPECT_EQ(f.read("t.txt"), whole) << given << ": the trace was written over";
      }
      if (fs::exists(f.dir / "s")) {
        for (const auto& e : fs::directory_iterator(f.dir / "s")) {
          const std::string name = e.path().filename().string();
          EXPECT_TRUE(name == "index.tsv" || e.path().extension() == ".png")
              << given << ": " << name;
        }
      }
      EXPECT_EQ(f.hidden(), 0) << given;
    }
  }
}

// FIFOs, pipes and terminals are streams: written in place, never waited on when nothing
// reads them, and a reader that goes ends the run with one line and the other files whole.
TEST(Outputs, StreamsAreWrittenInPlaceAndNeverWaitedOn) {
  Folder f;
  ASSERT_EQ(::mkfifo((f.dir / "fifo").c_str(), 0666), 0);
  fs::create_symlink("fifo", f.dir / "to-fifo");
  for (const char* output : {"--trace fifo", "--wav to-fifo"}) {
    const scenario::Run run =
        f.shell(std::string("exec \"$T\" --headless --keys 'esc esc' ") + output);
    EXPECT_EQ(run.status, 2) << output << ": " << run.err;
    EXPECT_NE(run.err.find("nothing reads from it"), std::string::npos) << run.err;
  }
  EXPECT_EQ(f.run({"--headless", "--keys", "esc esc", "--trace", "t.txt"}).status, 0);
  const std::string whole = f.read("t.txt");
  // The shell holds the FIFO open for reading; the trace fits in its buffer.
  const scenario::Run read = f.shell(
      "exec 3<>fifo; \"$T\" --headless --keys 'esc esc' --trace fifo; s=$?; "
      "head -c $(stat -c %s t.txt) <&3 > got.txt; exit $s");
  EXPECT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(f.read("got.txt"), whole);
  fs::remove(f.dir / "t.txt");
  const scenario::Run cut = f.shell(
      "\"$T\" --headless --keys 'esc esc' --wav /dev/stdout --trace t.txt | head -c 100 > "
      "/dev/null; exit ${PIPESTATUS[0]}");
  EXPECT_EQ(cut.status, 2) << cut.err;
  EXPECT_EQ(count_lines(cut.err), 1) << cut.err;
  EXPECT_NE(cut.err.find("/dev/stdout"), std::string::npos) << cut.err;
  // The run stopped where the reader went, its trace whole to there.
  const std::string trace = f.read("t.txt");
  EXPECT_EQ(whole.rfind(trace.substr(0, trace.rfind('\n', trace.size() - 2) + 1), 0), 0u);
  EXPECT_NE(trace.substr(trace.rfind('\n', trace.size() - 2)).find(" exit "), std::string::npos)
      << trace;
  EXPECT_EQ(f.hidden(), 0);
}

// A key script comes from a regular file, or from standard input, within 64 MiB; anything
// that may never end is refused at once with one line.
TEST(Outputs, KeyScriptsThatMayNeverEndAreRefused) {
  SKIP_MEMORY_BOUND_UNDER_SANITIZER();
  Folder f;
  ASSERT_EQ(::mkfifo((f.dir / "fifo").c_str(), 0666), 0);
  fs::create_directory(f.dir / "folder");
  // Sparse: as large as it says, without the disk.
  { std::ofstream(f.dir / "huge.txt"); }
  fs::resize_file(f.dir / "huge.txt", (std::uintmax_t{64} << 20) + 1);
  const struct {
    const char* command;
    const char* says;
  } cases[] = {
      {"--keys-file fifo", "a FIFO"},
      {"--keys-file /dev/zero", "a device"},
      {"--keys-file folder", "a folder"},
      {"--keys-file huge.txt", "larger than 64 MiB"},
      {"--keys-file - < /dev/zero", "larger than 64 MiB"},
      {"--keys-file - < huge.txt", "larger than 64 MiB"},
  };
  for (const auto& c : cases) {
    const scenario::Run run =
        f.shell(std::string("ulimit -v 1000000; exec \"$T\" --headless ") + c.command);
    EXPECT_EQ(run.status, 2) << c.command << ": " << run.err;
    EXPECT_EQ(count_lines(run.err), 1) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << c.command << ": " << run.err;
  }
}

// Every path in a message is shown escaped, the ones told at the end of a run too.
TEST(Outputs, PathsInMessagesAreEscaped) {
  Folder f;
  const std::string name = "bad\x1b[2J\xc2\x9b\xff";
  const scenario::Run run = f.shell(
      "trap '' XFSZ; ulimit -f 4; exec \"$T\" --headless --keys "
      "'space esc' --wav $'bad\\x1b[2J\\xc2\\x9b\\xff'");
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("\xc2\x9b"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("bad\\x1B[2J\\xC2\\x9B\\xFF"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(f.dir / name));
  EXPECT_EQ(f.hidden(), 0);
}

// --snap-limit: the folder holds the snapshots before the one that would pass it, whole,
// with the other outputs; the run stops there with one line.
TEST(Outputs, TheSnapshotBudgetStopsTheRunWithEverythingComplete) {
  Folder f;
  const scenario::Run run =
      f.run({"--headless", "--keys", "space right enter space space", "--snap", "s", "--snap-on",
             "every=1", "--snap-limit", "200K", "--trace", "t.txt"});
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_EQ(count_lines(run.err), 1) << run.err;
  EXPECT_NE(run.err.find("--snap-limit"), std::string::npos) << run.err;
  uintmax_t bytes = 0;
  int pictures = 0;
  for (const auto& e : fs::directory_iterator(f.dir / "s")) {
    bytes += fs::file_size(e.path());
    pictures += e.path().extension() == ".png";
  }
  EXPECT_LE(bytes, 200u << 10);
  EXPECT_GT(pictures, 10);
  EXPECT_EQ(count_lines(f.read("s/index.tsv")), pictures + 1);
  EXPECT_NE(f.read("t.txt").find(" exit "), std::string::npos);
  EXPECT_EQ(f.hidden(), 0);
  for (const char* bad : {"", "12X", "K", "1.5G"}) {
    EXPECT_EQ(f.run({"--headless", "--snap", "s", "--snap-limit", bad}).status, 2) << bad;
  }
}

// A run killed outright leaves its temporaries; the next run beside them removes those of
// processes that are gone, and no other file.
TEST(Outputs, StaleTemporariesOfDeadRunsAreRemoved) {
  Folder f;
  const scenario::Run killed = f.shell(
      "\"$T\" --headless --keys 'space +43200000 esc' --wav w.wav --trace t.txt --snap s & p=$!; "
      "until ls -a | grep -q '^\\.w\\.wav\\.tmp-'; do sleep 0.05; done; kill -KILL $p; wait $p; "
      "ls -a");
  EXPECT_NE(killed.out.find(".w.wav.tmp-"), std::string::npos) << killed.out;
  EXPECT_NE(killed.out.find(".s.new-"), std::string::npos) << killed.out;
  f.write(".w.wav.tmp-notapid", "not ours");
  ASSERT_EQ(f.run({"--headless", "--keys", "esc esc", "--wav", "w.wav", "--trace", "t.txt",
                   "--snap", "s"})
                .status,
            0);
  EXPECT_EQ(f.hidden(), 1);
  EXPECT_EQ(f.read(".w.wav.tmp-notapid"), "not ours");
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
