// The program's data as loaded: the shell's and the blocks' globals, the menu position and
// the midpoint polygon, each put back by the loader for the next run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "blocks.h"
#include "dos/program_data.h"
#include "gxkit/gxkit.h"
#include "popmath.h"
#include "program.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/picture_library.h"

namespace tess {
// The menu's steps, which no header names.
void plot_initm();
int16_t select();
}  // namespace tess

namespace {

constexpr uint16_t kEnter = 0x1C0D;
constexpr uint16_t kRight = 0x4D00;

// Bytes that no field of the program holds as loaded.
template <typename T>
void scribble(T& variable) {
  std::memset(static_cast<void*>(&variable), 0x5A, sizeof variable);
}

TEST(ProgramData, SharedGlobalsAreBackAsLoaded) {
  tess::g_driver = 9;
  tess::g_mode = 2;
  tess::ian = 27;
  tess::start_time = 1000;
  tess::iglob_time = 1;
  tess::start_tim = 2000;
  tess::iglob_tim = 1;
  tess::libname = "other.gxl";
  scribble(tess::Lib);
  scribble(tess::logox);
  scribble(tess::header1);
  scribble(tess::buffer);
  tess::pcxtype = 5;
  scribble(tess::sh);
  scribble(tess::buffer3);
  tess::size2 = 280;
  tess::retcode = -1;

  dos::load_program_data();

  EXPECT_EQ(tess::g_driver, 0);
  EXPECT_EQ(tess::g_mode, 0);
  EXPECT_EQ(tess::ian, 0);
  EXPECT_EQ(tess::start_time, 0);
  EXPECT_EQ(tess::iglob_time, 0);
  EXPECT_EQ(tess::start_tim, 0);
  EXPECT_EQ(tess::iglob_tim, 0);
  EXPECT_STREQ(tess::libname, "iter.gxl");
  // A closed descriptor holds no handle and an empty directory window.
  EXPECT_EQ(tess::Lib.handle, 0xFFFF);
  EXPECT_EQ(tess::Lib.bbegent, 0xFFFF);
  EXPECT_EQ(tess::Lib.bcurent, 0xFFFF);
  EXPECT_EQ(tess::Lib.bptr, nullptr);
  EXPECT_EQ(tess::Lib.path[0], 0);
  EXPECT_EQ(tess::logox.id, 0);
  EXPECT_EQ(tess::logox.vptr, nullptr);
  EXPECT_EQ(tess::header1.x2, 0);
  EXPECT_TRUE(std::all_of(std::begin(tess::buffer), std::end(tess::buffer),
                          [](unsigned char b) { return b == 0; }));
  EXPECT_EQ(tess::pcxtype, 0);
  // The sound header is packed as on DOS: its fields are copied out before the checks take
  // them by reference.
  EXPECT_EQ(uint16_t{tess::sh.id}, 0);
  EXPECT_EQ(static_cast<void*>(tess::sh.bptr), nullptr);
  EXPECT_TRUE(std::all_of(std::begin(tess::buffer3), std::end(tess::buffer3),
                          [](unsigned char b) { return b == 0; }));
  EXPECT_EQ(tess::size2, 0);
  EXPECT_EQ(tess::retcode, 0);
}

// Keeps the screen at every key wait, then types the next key.
struct WaitScreens : pc::testing::FakeBackend {
  std::vector<scenario::Snapshot> screens;
  void wait_key() override {
    screens.push_back(pc::testing::card_snapshot());
    FakeBackend::wait_key();
  }
};

// Each test starts a run as the session does: the machine reset, the program as loaded.
class Runs : public ::testing::Test {
 protected:
  WaitScreens backend;
  std::vector<uint8_t> library =
      shelltest::library_bytes({{"menu2.pcx", 16, 16, [](int, int) { return uint8_t{1}; }}});

  void SetUp() override {
    pc::machine().attach(&backend);
    gx::set_memory_file("iter.gxl", library.data(), library.size());
    next_run();
  }
  void TearDown() override {
    gx::set_memory_file("iter.gxl", nullptr, 0);
    pc::machine().reset();
    pc::machine().attach(nullptr);
  }
  static void next_run() {
    pc::machine().reset();
    dos::load_program_data();
  }
};

TEST_F(Runs, MenuStartsOnTheFirstTileInEveryRun) {
  backend.keys_on_wait = {kRight, kEnter};
  tess::plot_initm();
  EXPECT_EQ(tess::select(), -1);
  EXPECT_EQ(tess::select(), 1) << "Right moved the highlight to tile 1";

  next_run();
  backend.keys_on_wait = {kEnter};
  tess::plot_initm();
  EXPECT_EQ(tess::select(), 0);
}

TEST_F(Runs, MidpointPolygonsStartFromTheLoadedPolygonInEveryRun) {
  const std::vector<uint16_t> twelve_keys(12, kEnter);
  backend.keys_on_wait.assign(twelve_keys.begin(), twelve_keys.end());
  tess::middy();
  ASSERT_EQ(backend.screens.size(), 12u);
  const std::vector<uint8_t> first_screen = backend.screens.front().px;

  // A second visit in the same run goes on from the polygon the first left.
  backend.keys_on_wait.assign(twelve_keys.begin(), twelve_keys.end());
  tess::middy();
  ASSERT_EQ(backend.screens.size(), 24u);
  EXPECT_NE(backend.screens[12].px, first_screen);

  next_run();
  backend.keys_on_wait.assign(twelve_keys.begin(), twelve_keys.end());
  tess::middy();
  ASSERT_EQ(backend.screens.size(), 36u);
  EXPECT_EQ(backend.screens[24].px, first_screen);
}

}  // namespace
