// test_scenarios: one GoogleTest test per folder under tests/scenarios that holds a checks
// file. `--rebaseline` writes every `baseline` picture from this run's snapshots (combine it
// with --gtest_filter=Scenarios.NAME to touch one scenario only).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/scenario_runner/run_scenario.h"
#include "tests/scenario_runner/scenario_file.h"

namespace {

namespace fs = std::filesystem;

class ScenarioTest : public ::testing::Test {
 public:
  ScenarioTest(fs::path dir, const scenarios::RunnerOptions* options)
      : dir_(std::move(dir)), options_(options) {}
  void TestBody() override {
    // The name goes into --gtest_filter, where '-' and '*' mean something else.
    const std::string name = dir_.filename().string();
    ASSERT_EQ(name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_"), std::string::npos)
        << name << ": a scenario's folder is named in lower case letters, digits and _";
    scenarios::Scenario scenario;
    std::string error;
    ASSERT_TRUE(scenarios::load_scenario(dir_, &scenario, &error)) << error;
    scenarios::run_scenario(scenario, *options_);
  }

 private:
  fs::path dir_;
  const scenarios::RunnerOptions* options_;
};

}  // namespace

int main(int argc, char** argv) {
  static scenarios::RunnerOptions options;
  options.failures = fs::path(TESS_BINARY_DIR) / "test-failures" / "scenarios";
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rebaseline") == 0) {
      options.rebaseline = true;
    } else {
      args.push_back(argv[i]);
    }
  }
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);  // InitGoogleTest moves the terminating null along with the flags
  ::testing::InitGoogleTest(&count, args.data());
  const fs::path root = fs::path(TESS_SOURCE_DIR) / "tests" / "scenarios";
  for (const fs::path& dir : scenarios::find_scenarios(root)) {
    ::testing::RegisterTest(
        "Scenarios", dir.filename().c_str(), nullptr, nullptr, __FILE__, __LINE__,
        [dir]() -> ::testing::Test* { return new ScenarioTest(dir, &options); });
  }
  return RUN_ALL_TESTS();
}
