// The core on the headless port, in-process: virtual time, tick delivery, scripted keys, the
// end of the script and the snapshot index.
#include "headless_port.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "core/core.h"
#include "output/png_snapshot.h"
#include "tests/support/scenario.h"

namespace {

std::vector<uint64_t> g_tick_times;
void record_tick() {
  g_tick_times.push_back(pc::machine().cycles());
}

std::vector<pc::ScriptKey> script(const std::string& text) {
  std::vector<pc::ScriptKey> keys;
  std::string error;
  EXPECT_TRUE(pc::parse_key_script(text, &keys, &error)) << error;
  return keys;
}

class HeadlessBackendTest : public ::testing::Test {
 protected:
  void start(const std::string& keys, const std::string& snap_dir = "") {
    pc::Options options;
    options.snap_dir = snap_dir;
    session_ = std::make_unique<pc::Session>(m_, options, script(keys), nullptr);
    std::string error;
    ASSERT_TRUE(session_->open(&error)) << error;
    port_ = std::make_unique<pc::HeadlessPort>(12 * 3600);
    backend_ = std::make_unique<pc::Core>(*session_, *port_);
    m_.attach(backend_.get());
    m_.reset();
    g_tick_times.clear();
  }
  void TearDown() override {
    m_.reset();
    m_.attach(nullptr);
  }
  uint16_t read_key() {
    while (m_.keyboard.empty()) backend_->wait_key();
    return m_.keyboard.pop();
  }

  pc::Machine& m_ = pc::machine();
  std::unique_ptr<pc::Session> session_;
  std::unique_ptr<pc::HeadlessPort> port_;
  std::unique_ptr<pc::Core> backend_;
};

TEST_F(HeadlessBackendTest, ClockStartsAtZeroAndPollsMoveItOneMillisecond) {
  start("");
  EXPECT_EQ(backend_->now(), 0u);
  for (int i = 0; i < 1000; ++i) backend_->clock_polled();
  EXPECT_GE(m_.ms(), 1000.0);
  EXPECT_LT(m_.ms(), 1002.0);
  const uint64_t before = backend_->now();
  backend_->keyboard_polled();
  EXPECT_EQ(backend_->now() - before, pc::Core::kPollCycles);
}

TEST_F(HeadlessBackendTest, SleepDeliversEveryTickAtItsOwnTime) {
  start("");
  m_.set_vector(0x1C, record_tick);
  backend_->sleep_until(10 * pc::kCyclesPerTick + 5);
  EXPECT_EQ(backend_->now(), 10 * pc::kCyclesPerTick + 5);
  ASSERT_EQ(g_tick_times.size(), 10u);
  for (size_t i = 0; i < g_tick_times.size(); ++i) {
    EXPECT_EQ(g_tick_times[i], (i + 1) * pc::kCyclesPerTick) << i;
  }
}

TEST_F(HeadlessBackendTest, TimedKeyCutsASleepShortAtItsDueTime) {
  start("+250 esc +100 a");
  backend_->sleep_until(pc::kTimerHz * 2);
  // 250 ms after the start, rounded up to a whole cycle.
  EXPECT_EQ(backend_->now(), (250 * pc::kTimerHz + 999) / 1000);
  ASSERT_EQ(m_.keyboard.size(), 1);
  EXPECT_EQ(m_.keyboard.pop(), 0x011B);
  // The next one counts from the time the previous key was due, which is when it was typed.
  const uint64_t typed = backend_->now();
  backend_->sleep_until(pc::kTimerHz * 2);
  EXPECT_EQ(backend_->now() - typed, (100 * pc::kTimerHz + 999) / 1000);
  EXPECT_EQ(m_.keyboard.pop(), 0x1E61);
  backend_->sleep_until(pc::kTimerHz * 2);
  EXPECT_EQ(backend_->now(), pc::kTimerHz * 2) << "script used up: the sleep runs its course";
}

TEST_F(HeadlessBackendTest, KeyWaitTypesPlainKeysAtOnceAndRunsOnToTimedOnes) {
  start("enter +1000 b c");
  m_.set_vector(0x1C, record_tick);
  EXPECT_EQ(read_key(), 0x1C0D);
  EXPECT_EQ(backend_->now(), 0u) << "a plain key costs no time";
  EXPECT_EQ(read_key(), 0x3062);
  EXPECT_EQ(backend_->now(), (1000 * pc::kTimerHz + 999) / 1000);
  EXPECT_EQ(g_tick_times.size(), backend_->now() / pc::kCyclesPerTick)
      << "the ticks on the way were delivered";
  // Polling while a plain key is next types nothing: plain keys wait for a blocking read.
  for (int i = 0; i < 100; ++i) backend_->keyboard_polled();
  EXPECT_TRUE(m_.keyboard.empty());
  EXPECT_EQ(read_key(), 0x2E63);
  EXPECT_EQ(session_->keys().left(), 0u);
  try {
    backend_->wait_key();
    FAIL() << "a key wait after the script must end the run";
  } catch (const pc::ProgramExit& end) {
    EXPECT_EQ(end.status, 3);
  }
}

TEST_F(HeadlessBackendTest, TimedKeysTypeWhilePollingEvenIfNobodyReads) {
  start("+10 a +0 b +5 c");
  for (int i = 0; i < 30; ++i) backend_->clock_polled();
  EXPECT_EQ(m_.keyboard.size(), 3);
  EXPECT_EQ(m_.keyboard.pop(), 0x1E61);
  EXPECT_EQ(m_.keyboard.pop(), 0x3062);
  EXPECT_EQ(m_.keyboard.pop(), 0x2E63);
}

TEST_F(HeadlessBackendTest, SnapshotsAtKeyWaitsOnlyWhenTheProgramReallyWaits) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tess-backend-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  start("a +0 b +2000 c", (dir / "nested").string());
  m_.set_mode(0x12);
  read_key();  // blocks: snapshot 0000
  read_key();  // b fell due as a was typed: there at once, no snapshot
  m_.set_mode(0x0D);
  read_key();  // blocks (snapshot 0001 at that moment), then time runs on to c
  EXPECT_EQ(session_->end_run(0), 0);  // completes the folder and its index
  EXPECT_EQ(scenario::read_file(dir / "nested" / "index.tsv"),
            "file\tmode\tms\twhy\n0000.png\t0x12\t0\tkey\n0001.png\t0x0d\t0\tkey\n");
  scenario::Snapshot s;
  ASSERT_TRUE(scenario::read_indexed_png(dir / "nested" / "0001.png", &s));
  EXPECT_EQ(s.w, 320);
  EXPECT_EQ(s.h, 200);
  std::filesystem::remove_all(dir);
}

TEST(SnapshotPng, AWriteThatFailsHalfWayReportsItAndCleansUp) {
  // Noise does not compress, so the encoder writes far more than the file's buffer holds and
  // fails inside the image rows; what it had taken must still be given back (the sanitizer
  // build checks that nothing leaks).
  std::vector<uint8_t> pixels(640 * 480);
  uint32_t noise = 1;
  for (uint8_t& p : pixels) p = static_cast<uint8_t>((noise = noise * 1103515245u + 12345u) >> 28);
  const uint8_t palette[16][3] = {};
  std::string error;
  EXPECT_FALSE(pc::write_indexed_png("/dev/full", 640, 480, pixels.data(), palette, &error));
  EXPECT_NE(error.find("/dev/full"), std::string::npos) << error;
}

}  // namespace
