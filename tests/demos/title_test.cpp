// The title screen: its dots where an independent evaluation of the map in the program's
// float arithmetic puts them, the blink of palette entry 1 dot by dot and its pace, the texts
// and the picture, and keys pressed meanwhile dropped.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <utility>
#include <vector>

#include "gxkit/gxkit.h"
#include "program.h"
#include "tests/demos/demo_support.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/picture_library.h"

namespace {

using scenario::Snapshot;

constexpr int kPictureX = 215, kPictureY = 175, kPictureW = 210, kPictureH = 150;

// Colours 1 to 14, so that the blinking entry shows in it and white only in the dots.
uint8_t lumia(int x, int y) {
  return static_cast<uint8_t>(1 + (x / 7 + y / 5) % 14);
}

// The Gumowski-Mira map x' = b y + F(x), y' = F(x') - x with F(t) = mu t + 2 (1 - mu) t^2 /
// (1 + t^2), from (0, 12.1), every value stored as a 32-bit float after an evaluation in
// extended precision; the pixels of iterations 101 to 1999 in the window -24..24 squared.
std::vector<std::pair<int, int>> attractor_pixels() {
  using E = long double;
  const float mu = 0.7f, b = 0.9998f;
  const float two_one_minus_mu = static_cast<float>(2 - E{mu} * 2);
  auto f_of_square = [&](float t, float t2) {
    return static_cast<float>(E{mu} * t + E{two_one_minus_mu} * t2 / (E{t2} + 1));
  };
  float x = 0, y = 12.1f;
  float fx = f_of_square(x, static_cast<float>(E{x} * x));
  std::vector<std::pair<int, int>> out;
  for (int n = 0; n < 2000; n++) {
    if (n > 100) {
      const auto px = static_cast<float>((E{x} + 24) * (640 / E{48}));
      const auto py = static_cast<float>((E{y} + 24) * (480 / E{48}));
      out.emplace_back(static_cast<int>(px), 504 - static_cast<int>(py));
    }
    const float previous = x;
    x = static_cast<float>(E{b} * y + fx);
    fx = f_of_square(x, static_cast<float>(E{x} * x));
    y = static_cast<float>(E{fx} - previous);
  }
  return out;
}

shelltest::Picture title_picture() {
  return {"lumia.pcx", kPictureW, kPictureH, lumia};
}

uint8_t dotted_background(int x, int y) {
  return ((x % 8 == 2 && y % 8 == 1) || (x % 8 == 6 && y % 8 == 5)) ? 2 : 0;
}

// The title as it stands after its last dot: in the band between the name and the subtitle
// the dots, the picture and the dotted ground, each pixel exactly; the three texts in white.
void check_title(const Snapshot& s) {
  const auto dots = attractor_pixels();
  ASSERT_EQ(dots.size(), 1899u);
  std::set<std::pair<int, int>> white(dots.begin(), dots.end());
  int left = 640, right = 0, top = 480, bottom = 0;
  for (const auto& [x, y] : dots) {
    left = std::min(left, x), right = std::max(right, x);
    top = std::min(top, y), bottom = std::max(bottom, y);
  }
  EXPECT_TRUE(left > 100 && right < 590 && top > 130 && bottom < 400)
      << "dots within columns " << left << " to " << right << ", rows " << top << " to " << bottom;
  int wrong = 0;
  for (int y = 90; y <= 425; y++) {
    for (int x = 0; x < 640; x++) {
      uint8_t want = dotted_background(x, y);
      if (white.count({x, y})) {
        want = 15;
      } else if (x >= kPictureX && x < kPictureX + kPictureW && y >= kPictureY &&
                 y < kPictureY + kPictureH) {
        want = lumia(x - kPictureX, y - kPictureY);
      }
      if (s.at(x, y) != want && wrong++ < 5) {
        ADD_FAILURE() << s.file << " (" << x << ", " << y << ") is " << int(s.at(x, y))
                      << ", wanted " << int(want);
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_TRUE(demotest::text_at(s, 215, 63, "Tessellon", 3, 15, -1));
  EXPECT_TRUE(demotest::text_at(s, 5, 429, "Cyclorama", 3, 15, -1));
  EXPECT_TRUE(demotest::text_at(s, 65, 470, " Ver 1.1  (c) Tessellon authors", 1, 15, -1));
  EXPECT_EQ(s.at(0, 1), 0);
  EXPECT_EQ(s.at(2, 1), 2);
  EXPECT_EQ(s.at(638, 477), 2);
}

class Title : public pc::testing::MachineTest {
 protected:
  std::vector<uint8_t> library;
  std::array<std::vector<uint8_t>, 4> planes;  // the card's planes at the last drawing
  std::vector<uint8_t> entry1;                 // palette entry 1 at each drawing

  void SetUp() override {
    MachineTest::SetUp();
    library = shelltest::library_bytes({title_picture()});
    gx::set_memory_file("iter.gxl", library.data(), library.size());
    backend.after_drew = [this] {
      pc::VideoCard& card = pc::machine().video;
      for (int p = 0; p < 4; p++) planes[p].assign(card.plane(p), card.plane(p) + 38400);
      entry1.push_back(card.palette(1));
    };
  }
  void TearDown() override {
    gx::set_memory_file("iter.gxl", nullptr, 0);
    gx::GXKEYCHECK(0);
    MachineTest::TearDown();
  }
  // The screen as it stood when the last dot was drawn.
  Snapshot last_screen() {
    pc::Machine& m = pc::machine();
    m.video.set_mode(0x12);
    for (int p = 0; p < 4; p++) std::copy(planes[p].begin(), planes[p].end(), m.video.plane(p));
    return pc::testing::card_snapshot();
  }
};

TEST_F(Title, DotsTextsAndPictureWhereTheyBelong) {
  tess::graph2();
  check_title(last_screen());
}

TEST_F(Title, EntryOneBlinksEveryFiveDotsAndEndsBlue) {
  tess::graph2();
  ASSERT_GE(entry1.size(), 1899u);
  // The last 1899 drawings are the dots, n = 101 to 1999.
  const size_t first = entry1.size() - 1899;
  for (int n = 101; n <= 1999; n++) {
    const uint8_t want = n < 105 || n % 10 >= 5 ? 1 : 4;
    ASSERT_EQ(entry1[first + n - 101], want) << "dot " << n;
  }
  const std::string trace = trace_text();
  const size_t last_palette = trace.rfind("palette");
  ASSERT_NE(last_palette, std::string::npos);
  EXPECT_EQ(trace.substr(last_palette, 11), "palette 1 1");
  EXPECT_NE(trace.find("mode 0x03", last_palette), std::string::npos) << "then graphics close";
}

// ---- the whole program ---------------------------------------------------------------------

uint8_t opening(int x, int y) {
  return static_cast<uint8_t>((x / 3 + y / 5) % 16);
}

TEST(TitleRun, BlinksUnderThreeFlashesASecondAndDropsKeys) {
  // The opening key once the picture is in; Right 3 s later, during the title; then Esc at
  // the menu. The last picture of every screen is kept.
  const scenario::Run run = shelltest::run_on_library(
      {{"dots1.pcx", 640, 480, opening}, {"menu2.pcx", 620, 330, opening}, title_picture()},
      {"--snap-on", "key,mode"}, "+8000 space +3000 right esc");
  ASSERT_EQ(run.status, 0) << run.err;
  const auto modes = run.events("mode");
  ASSERT_GE(modes.size(), 4u);
  ASSERT_EQ(modes[2].args, "0x12") << "the title's screen";
  const double opened = modes[2].ms, closed = modes[3].ms;
  std::vector<scenario::TraceEvent> entry1;
  for (const auto& e : run.events("palette 1 ")) {
    if (e.ms > opened && e.ms <= closed) entry1.push_back(e);
  }
  // n = 105, 110, ..., 1995 blue and red in turn, then blue once more at the end.
  ASSERT_EQ(entry1.size(), 379u + 1);
  for (size_t i = 0; i < 379; i++) EXPECT_EQ(entry1[i].args, i % 2 == 0 ? "1 1" : "1 4") << i;
  EXPECT_EQ(entry1.back().args, "1 1");
  // What the screen shows: changes at the same moment never reach a frame, so only the last
  // of them counts. Each colour seen holds at least a sixth of a second (at most three
  // flashes a second), the two alternate, and the attractor grows over a few seconds.
  std::vector<scenario::TraceEvent> seen;
  for (const auto& e : entry1) {
    if (!seen.empty() && e.ms == seen.back().ms) seen.pop_back();
    if (seen.empty() || seen.back().args != e.args) seen.push_back(e);
  }
  ASSERT_GE(seen.size(), 30u) << "the blink is not seen";
  for (size_t i = 1; i < seen.size(); i++) {
    EXPECT_NE(seen[i].args, seen[i - 1].args) << i;
    if (i + 1 < seen.size()) {
      EXPECT_GE(seen[i].ms - seen[i - 1].ms, 1000.0 / 6) << i;
    }
  }
  EXPECT_GT(closed - opened, 5000);
  EXPECT_LT(closed - opened, 8000);

  // The screen as it closes, entry 1 blue again.
  const Snapshot* last = nullptr;
  for (const Snapshot& s : run.snaps) {
    if (s.why == "mode" && s.mode == 0x12 && s.ms == static_cast<uint32_t>(closed)) last = &s;
  }
  ASSERT_NE(last, nullptr) << "no snapshot of the title as it closes";
  check_title(*last);
  EXPECT_EQ(last->palette[1][2], 170);
  EXPECT_EQ(last->palette[1][0], 0);

  // Right was read during the title, so the menu's first key is Esc.
  const auto right = run.events("read 0x4D00");
  ASSERT_EQ(right.size(), 1u);
  EXPECT_GT(right[0].ms, opened);
  EXPECT_LT(right[0].ms, closed);
  const auto menu = run.events("mode 0x10");
  ASSERT_EQ(menu.size(), 1u);
  const auto esc = run.events("read 0x011B");
  ASSERT_EQ(esc.size(), 1u);
  EXPECT_GT(esc[0].ms, menu[0].ms);
}

}  // namespace
