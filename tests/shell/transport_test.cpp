// The transport on a virtual clock with a person at the keys: a step back, forward again
// and back to the menu each start the program afresh, replay the run to the wait they name
// and show exactly the screen that wait showed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/core.h"
#include "dos/program_data.h"
#include "host/session.h"
#include "tests/support/scenario.h"

namespace tess {
int main();
}  // namespace tess

namespace {

namespace fs = std::filesystem;

// A person who, whenever the book waits for them, asks for the next transport action at its
// next nap, and closes the book once there is none left. Naps take no time.
class PersonPort final : public pc::Port {
 public:
  explicit PersonPort(std::vector<pc::Transport> actions) : actions_(std::move(actions)) {}
  void attach(pc::Core* core) { core_ = core; }

  bool person() const override { return true; }
  bool paced() const override { return false; }
  uint64_t now() override { return now_; }
  const uint64_t* clock_counter() override { return &now_; }
  uint32_t start_of_day() override { return 12 * 3600; }
  void say(const std::string& line) override { lines.push_back(line); }
  void waiting_for_person(bool waiting) override { waiting_ = waiting; }
  void set_replaying(bool replaying) override {
    replaying_ = replaying;
    waiting_ = false;
  }
  void nap(uint64_t until) override {
    if (waiting_ && !replaying_) {
      if (next_ == actions_.size()) throw pc::ProgramExit{0};
      core_->request(actions_[next_++]);
    }
    if (until != pc::KeyPlayer::kNever) now_ = std::max(now_, until);
  }

  std::vector<std::string> lines;

 private:
  std::vector<pc::Transport> actions_;
  size_t next_ = 0;
  pc::Core* core_ = nullptr;
  bool waiting_ = false;
  bool replaying_ = false;
  uint64_t now_ = 0;
};

// The snapshots a run took at its key waits, in order, as PNG bytes.
std::vector<std::string> key_waits(const fs::path& snap) {
  std::vector<std::string> out;
  std::istringstream lines(scenario::read_file(snap / "index.tsv"));
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) out.push_back(scenario::read_file(snap / line.substr(0, 8)));
  return out;
}

// The book run from the build folder under `keys`, with `actions` asked for at each wait
// that only the person could end; the snapshots of the waits shown.
std::vector<std::string> run_with(const std::string& keys, std::vector<pc::Transport> actions,
                                  std::vector<std::string>* lines) {
  const scenario::Run files = scenario::empty_run();
  const fs::path before = fs::current_path();
  fs::current_path(TESS_BINARY_DIR);
  pc::Options options;
  options.snap_dir = (files.dir / "snap").string();
  std::vector<pc::ScriptKey> script;
  std::string error;
  EXPECT_TRUE(pc::parse_key_script(keys, &script, &error)) << error;
  {
    pc::Session session(pc::machine(), options, std::move(script),
                        {&tess::main, &dos::load_program_data});
    EXPECT_TRUE(session.open(&error)) << error;
    PersonPort port(std::move(actions));
    pc::Core core(session, port);
    port.attach(&core);
    EXPECT_EQ(core.run(), 0);
    *lines = port.lines;
  }
  fs::current_path(before);
  return key_waits(files.dir / "snap");
}

TEST(Transport, BackForwardAndToTheMenuShowTheWaitsTheyName) {
  // The opening, the menu twice (Right, then Enter on Zeno's race), its board, two of the
  // race's waits.
  const std::string keys = "space right enter space space";
  std::vector<std::string> lines;
  const std::vector<std::string> plain = run_with(keys, {}, &lines);
  ASSERT_EQ(plain.size(), 6u);
  using pc::Transport;
  const std::vector<std::string> shown = run_with(
      keys, {Transport::kBack, Transport::kBack, Transport::kForward, Transport::kMenu}, &lines);
  // The waits as they came, then each one gone to, shown as it was there.
  ASSERT_EQ(shown.size(), plain.size() + 4);
  for (size_t i = 0; i < plain.size(); ++i) EXPECT_EQ(shown[i], plain[i]) << i;
  EXPECT_EQ(shown[6], plain[4]) << "back from the race's second wait";
  EXPECT_EQ(shown[7], plain[3]) << "back again, to the board";
  EXPECT_EQ(shown[8], plain[4]) << "forward again";
  EXPECT_EQ(shown[9], plain[2]) << "the menu's wait the race was chosen at";
  EXPECT_EQ(lines, (std::vector<std::string>{"step 5 of 6 - back", "step 4 of 6 - back",
                                             "step 5 of 6 - forward", "step 3 of 6 - the menu"}));
}

TEST(Transport, AtTheEdgesTheLineSaysThereIsNothingToGoTo) {
  std::vector<std::string> lines;
  using pc::Transport;
  const std::vector<std::string> shown =
      run_with("", {Transport::kBack, Transport::kForward, Transport::kMenu}, &lines);
  ASSERT_EQ(shown.size(), 1u) << "the opening's wait, and no other";
  EXPECT_EQ(lines, (std::vector<std::string>{"at the first step: nothing to go back to",
                                             "at the last step taken: nothing to go forward to",
                                             "not in a part of the book chosen at the menu"}));
}

}  // namespace
