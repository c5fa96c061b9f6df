// The farewell screen: the pictures on white, the eyes in turn with pauses of 10 ticks,
// palette entry 9 between red and blue, no key read; and the whole program ending through it
// with status 0, as long with the eye pictures as without them.
#include <gtest/gtest.h>

#include <vector>

#include "gxkit/gxkit.h"
#include "program.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/picture_library.h"

namespace {

using scenario::Snapshot;
using shelltest::Picture;

// None of them uses white; all use colour 9.
uint8_t here(int x, int y) {
  return static_cast<uint8_t>(1 + (x / 9 + y / 4) % 14);
}
uint8_t hair(int x, int y) {
  return static_cast<uint8_t>(1 + (x / 5 + y / 11 + 3) % 14);
}
uint8_t eye2(int x, int y) {
  return (x + y) % 3 == 0 ? 9 : 0;
}
uint8_t eye3(int x, int y) {
  return (x / 4 + y / 2) % 2 == 0 ? 4 : 9;
}

const std::vector<Picture>& farewell_pictures() {
  static const std::vector<Picture> pictures = {
      {"here.pcx", 440, 100, here},
      {"hair2.pcx", 210, 200, hair},
      {"eye2.pcx", 100, 30, eye2},
      {"eye3.pcx", 100, 30, eye3},
  };
  return pictures;
}

// The screen after the first `drawings` drawings of the farewell: the white bar, the two
// pictures, then the eyes in turn.
std::vector<uint8_t> farewell_model(size_t drawings) {
  const auto& p = farewell_pictures();
  std::vector<uint8_t> screen(640 * 480, 15);
  auto lay = [&](const Picture& picture, int left, int top) {
    for (int y = 0; y < picture.h; y++) {
      for (int x = 0; x < picture.w; x++) screen[(top + y) * 640 + left + x] = picture.pixel(x, y);
    }
  };
  for (size_t i = 1; i < drawings; i++) {
    if (i == 1) lay(p[0], 100, 50);
    if (i == 2) lay(p[1], 215, 175);
    if (i >= 3 && i % 2 == 1) lay(p[2], 269, 278);
    if (i >= 3 && i % 2 == 0) lay(p[3], 268, 276);
  }
  return screen;
}

struct Drawing {
  Snapshot screen;
  uint8_t entry9;
  int32_t ticks;
};

class Farewell : public pc::testing::MachineTest {
 protected:
  std::vector<uint8_t> library;
  std::vector<Drawing> drawings;

  void SetUp() override {
    MachineTest::SetUp();
    backend.cycles_per_poll = pc::kCyclesPerTick / 4;
    library = shelltest::library_bytes(farewell_pictures());
    gx::set_memory_file("iter.gxl", library.data(), library.size());
    backend.after_drew = [this] {
      drawings.push_back({pc::testing::card_snapshot(), pc::machine().video.palette(9),
                          pc::machine().ticks_of_day()});
    };
  }
  void TearDown() override {
    gx::set_memory_file("iter.gxl", nullptr, 0);
    gx::GXKEYCHECK(0);
    MachineTest::TearDown();
  }
};

TEST_F(Farewell, EyesInTurnTenTicksApartWithEntryNineBetweenRedAndBlue) {
  pc::machine().type_key(0x011B);
  pc::machine().type_key(0x1C0D);
  tess::bye();
  EXPECT_EQ(pc::machine().keyboard.size(), 2) << "no key is read";
  EXPECT_EQ(pc::machine().video.mode().bios_mode, 0x03);
  // The white bar, the two pictures, then six rounds of two eyes.
  ASSERT_EQ(drawings.size(), 15u);
  for (size_t i = 0; i < drawings.size(); i++) {
    EXPECT_EQ(drawings[i].screen.px, farewell_model(i + 1)) << "drawing " << i;
  }
  // Before each eye, a pause of 10 ticks; entry 9 shows light blue until the first round
  // ends, then blue after odd rounds and red after even ones.
  for (size_t i = 3; i < drawings.size(); i++) {
    if (i > 3) {
      EXPECT_EQ(drawings[i].ticks - drawings[i - 1].ticks, 10) << "drawing " << i;
    }
    const int rounds_done = static_cast<int>(i - 3) / 2;
    const uint8_t want = rounds_done == 0 ? 57 : (rounds_done % 2 == 1 ? 9 : 4);
    EXPECT_EQ(drawings[i].entry9, want) << "drawing " << i;
  }
  // After the sixth round red, blue at once, and graphics close.
  const std::string trace = trace_text();
  const size_t red = trace.rfind("palette 9 4");
  ASSERT_NE(red, std::string::npos);
  const size_t blue = trace.find("palette 9 9", red);
  ASSERT_NE(blue, std::string::npos);
  EXPECT_NE(trace.find("mode 0x03", blue), std::string::npos);
  EXPECT_EQ(trace.find("palette", blue + 1), std::string::npos);
}

// ---- the whole program ---------------------------------------------------------------------

uint8_t opening(int x, int y) {
  return static_cast<uint8_t>((x / 3 + y / 5) % 16);
}

// Runs the book on its own library and quits through the farewell screen, with keys typed
// during it; the last picture of every screen is kept.
scenario::Run quit_with(const std::vector<Picture>& pictures) {
  std::vector<Picture> all = {{"dots1.pcx", 640, 480, opening}, {"menu2.pcx", 620, 330, opening}};
  all.insert(all.end(), pictures.begin(), pictures.end());
  // Left goes from tile 0 to the quit tile; the keys after Enter come during the farewell.
  return shelltest::run_on_library(all, {"--snap-on", "key,mode"},
                                   "+8000 space left enter +1000 esc +1000 a +1000 space");
}

TEST(FarewellRun, EndsWithStatusZeroAndTheSameLengthWithoutTheEyes) {
  const std::vector<Picture> no_eyes(farewell_pictures().begin(), farewell_pictures().begin() + 2);
  double length[2] = {};
  int i = 0;
  for (const auto* pictures : {&farewell_pictures(), &no_eyes}) {
    const scenario::Run run = quit_with(*pictures);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto opened = run.events("mode 0x12");
    const auto exit = run.events("exit");
    ASSERT_FALSE(opened.empty());
    ASSERT_EQ(exit.size(), 1u);
    EXPECT_EQ(exit[0].args, "0");
    length[i++] = exit[0].ms - opened.back().ms;
    // The keys came during the farewell and nothing read them.
    EXPECT_EQ(run.events("typed").size(), 6u);
    EXPECT_EQ(run.events("read").size(), 3u);
    std::vector<std::string> entry9;
    for (const auto& e : run.events("palette 9 ")) entry9.push_back(e.args);
    EXPECT_EQ(entry9, (std::vector<std::string>{"9 9", "9 4", "9 9", "9 4", "9 9", "9 4", "9 9"}));
    // The screen as it closes: every picture there is in place, entry 9 pure blue.
    ASSERT_FALSE(run.snaps.empty());
    const Snapshot& last = run.snaps.back();
    EXPECT_EQ(last.why, "mode");
    EXPECT_EQ(last.mode, 0x12);
    if (pictures == &farewell_pictures()) {
      EXPECT_EQ(last.px, farewell_model(15));
    } else {
      EXPECT_EQ(last.px, farewell_model(3));
    }
    EXPECT_EQ(std::vector<int>(last.palette[9], last.palette[9] + 3),
              (std::vector<int>{0, 0, 255}));
  }
  // Twelve pauses of 10 ticks, the first begun inside a tick.
  constexpr double kTickMs = 65536.0 * 1000.0 / 1193180.0;
  EXPECT_GT(length[0], 119 * kTickMs);
  EXPECT_LT(length[0], 120 * kTickMs + 20);
  EXPECT_NEAR(length[1], length[0], 5) << "the missing eyes take no time away";
}

}  // namespace
