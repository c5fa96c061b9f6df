// Runs of the book one after another in one process, each started as the command line starts
// one: whatever the runs before it left in the program's data, a run writes the same files,
// byte for byte, as a process of its own given the same keys.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "backends/headless/headless_port.h"
#include "dos/program_data.h"
#include "host/keyscript.h"
#include "host/session.h"
#include "machine/machine.h"
#include "tests/support/scenario.h"

namespace tess {
int main();
}  // namespace tess

namespace {

// Every frame shown and the last picture before every mode set, besides the key waits.
constexpr char kSnapOn[] = "key,flip,mode";

// The whole book: the opening, each demonstration to its end and back to the menu, and the
// farewell, which ends the program with status 0.
std::string tour() {
  std::string keys = "space";
  for (int tile = 0; tile < 8; ++tile) {
    if (tile > 0) keys += " right";
    keys += " enter";
    for (int step = 0; step < 14; ++step) keys += " space";
  }
  return keys + " right enter";
}
constexpr size_t kTourKeys = 1 + 8 + 7 + 8 * 14 + 2;

scenario::RunOptions every_output() {
  scenario::RunOptions options;
  options.wav = true;
  options.extra = {"--snap-on", kSnapOn};
  return options;
}

// Moves the process into `dir` and back to where it was when it goes.
class InFolder {
 public:
  explicit InFolder(const char* dir) : start_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    EXPECT_GE(start_, 0) << "the working folder";
    EXPECT_EQ(::chdir(dir), 0) << dir;
  }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;
  ~InFolder() {
    EXPECT_EQ(::fchdir(start_), 0) << "back to the working folder";
    ::close(start_);
  }

 private:
  int start_;
};

// One run in this process as the command line makes one: a session over the program and its
// loader on the headless back end, started in the build folder, which holds the picture
// library, with every output laid out as a run of the built program lays it out.
scenario::Run run_here(const std::string& keys) {
  scenario::Run run = scenario::empty_run();
  pc::Options options;
  options.backend = "headless";
  options.keys = keys;
  options.snap_dir = (run.dir / "snap").string();
  options.snap_on = kSnapOn;
  options.trace_path = (run.dir / "trace.txt").string();
  options.wav_path = (run.dir / "out.wav").string();
  std::vector<pc::ScriptKey> script;
  std::string error;
  if (!pc::parse_key_script(keys, &script, &error)) {
    ADD_FAILURE() << keys << ": " << error;
    return run;
  }
  {
    const InFolder build(TESS_BINARY_DIR);
    pc::Session session(pc::machine(), std::move(options), std::move(script),
                        {&tess::main, &dos::load_program_data});
    if (!session.open(&error)) {
      ADD_FAILURE() << error;
      return run;
    }
    run.status = pc::run_headless(session);
  }
  scenario::read_outputs(&run, every_output());
  return run;
}

TEST(FreshRun, EachTourInOneProcessWritesWhatAProcessOfItsOwnWrites) {
  const std::string keys = tour();
  const scenario::Run alone[2] = {scenario::run_tessellon({}, keys, every_output()),
                                  scenario::run_tessellon({}, keys, every_output())};
  ASSERT_EQ(alone[0].status, 0) << alone[0].err;
  ASSERT_EQ(alone[0].events("read").size(), kTourKeys) << "every key of the tour is read";
  std::set<std::string> takers;
  for (const scenario::Snapshot& s : alone[0].snaps) takers.insert(s.why);
  ASSERT_EQ(takers, (std::set<std::string>{"flip", "key", "mode"}));

  // Stopped mid-demonstration where its script runs out: the highlight on the midpoint
  // polygons, the polygon three steps on.
  const scenario::Run before =
      run_here("space right right right right right right enter space space space");
  ASSERT_EQ(before.status, 3) << "the script ran out in the midpoint polygons";

  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE("tour " + std::to_string(i + 1) + " in this process");
    const scenario::Run here = run_here(keys);
    EXPECT_EQ(here.status, alone[i].status);
    EXPECT_TRUE(scenario::same_files(alone[i].dir, here.dir));
  }
}

TEST(FreshRun, ARunThatLeftTheHighlightOnZenoLeavesTheNextOnTheCantorSet) {
  // Whatever ran here before, the first run starts where a process of its own would.
  dos::load_program_data();
  const scenario::Run zeno = run_here("space right esc");
  ASSERT_EQ(zeno.status, 0);
  const scenario::Run here = run_here("space enter");
  const scenario::Run alone = scenario::run_tessellon({}, "space enter", every_output());
  ASSERT_FALSE(alone.snaps.empty()) << alone.err;
  ASSERT_FALSE(here.snaps.empty());
  EXPECT_EQ(here.status, alone.status);
  EXPECT_TRUE(scenario::same_pixels(alone.snaps.back(), here.snaps.back()));
  EXPECT_TRUE(scenario::read_file(here.snaps.back().path) ==
              scenario::read_file(alone.snaps.back().path))
      << "the last snapshots differ in their bytes";
}

}  // namespace
