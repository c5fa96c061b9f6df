// The core on the window's port and the audio output, on a manual clock: naps, sleeps,
// pacing, tick delivery, script keys and the audio stream's timing, each exact to the cycle.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "audio_out.h"
#include "core/core.h"
#include "dos/dos.h"
#include "frame_pacer.h"
#include "frame_source.h"
#include "host/session.h"
#include "machine/machine.h"
#include "tests/support/manual_clock.h"
#include "window_port.h"

namespace {

using pc::kCyclesPerTick;
using pc::kTimerHz;

class WindowTiming : public ::testing::Test {
 protected:
  void start(const std::string& script = "") {
    std::vector<pc::ScriptKey> keys;
    std::string error;
    ASSERT_TRUE(pc::parse_key_script(script, &keys, &error)) << error;
    session_ = std::make_unique<pc::Session>(m_, pc::Options{}, std::move(keys), nullptr);
    port_ = std::make_unique<pc::sdl::WindowPort>(clock_, 12 * 3600);
    core_ = std::make_unique<pc::Core>(*session_, *port_);
    core_->start();
  }
  pc::KeyPlayer& keys() { return session_->keys(); }
  void TearDown() override {
    m_.reset();
    m_.attach(nullptr);
  }

  pc::Machine& m_ = pc::machine();
  pc::testing::ManualClock clock_;
  std::unique_ptr<pc::Session> session_;
  std::unique_ptr<pc::sdl::WindowPort> port_;
  std::unique_ptr<pc::Core> core_;
};

void no_tick_work() {}

TEST_F(WindowTiming, ASleepEndsOnceAKeyHasArrivedWhicheverNapTookIt) {
  start();
  // A hooked handler makes the sleep nap from tick to tick.
  m_.set_vector(0x1C, &no_tick_work);
  // The event thread posts a key; before it can wake the sleeper, the nap runs out and the
  // core takes the key after it. The wake-up comes only at the next wait.
  int waits = 0;
  clock_.on_wait = [&] {
    if (++waits == 1) {
      m_.post_key(0x011B);
    } else {
      port_->wake();
    }
  };
  core_->sleep_until(5 * kTimerHz);
  EXPECT_EQ(m_.keyboard.size(), 1);
  EXPECT_EQ(m_.keyboard.peek(), 0x011B);
  EXPECT_EQ(m_.cycles(), kCyclesPerTick) << "the sleep ran on past the nap that took the key";
  EXPECT_EQ(waits, 1);
}

TEST_F(WindowTiming, APostedKeyOrQuitCutsASleepAtOnce) {
  start();
  clock_.on_wait = [&] {
    m_.post_key(0x1C0D);
    port_->wake();
  };
  core_->sleep_until(5 * kTimerHz);
  EXPECT_EQ(m_.cycles(), 0u);
  EXPECT_EQ(m_.keyboard.pop(), 0x1C0D);

  clock_.on_wait = [&] {
    m_.post_quit();
    port_->wake();
  };
  try {
    core_->sleep_until(5 * kTimerHz);
    ADD_FAILURE() << "the sleep ran out";
  } catch (const pc::ProgramExit& end) {
    EXPECT_EQ(end.status, 0);
  }
  EXPECT_EQ(m_.cycles(), 0u);
}

TEST_F(WindowTiming, ScriptKeysArePlainAtKeyWaitsAndTimedAtTheirDueCycle) {
  start("a +300 b +0 c");
  clock_.set(1000);
  core_->wait_key();
  EXPECT_EQ(m_.keyboard.pop(), 0x1E61);
  EXPECT_EQ(m_.cycles(), 0u) << "a plain key is typed at once, before any nap";
  core_->wait_key();
  // 300 ms is 357,954 cycles rounded up, counted from the moment a was typed, and comes when
  // the host's clock, mapped from the run's start, says so.
  EXPECT_EQ(m_.cycles(), 357954u);
  EXPECT_EQ(clock_.cycles(), 357954u);
  EXPECT_EQ(m_.keyboard.pop(), 0x3062);
  EXPECT_EQ(m_.keyboard.pop(), 0x2E63) << "c is due with b";
}

TEST_F(WindowTiming, AProgramBehindTheHostsClockIsLetOffTheLagNotRushed) {
  start("+100 a +100 b");
  // The host's clock runs a second ahead (a loaded machine): emulated time does not jump,
  // and each key still comes at its own moment.
  clock_.set(kTimerHz);
  core_->sleep_until(kTimerHz / 2);
  EXPECT_EQ(m_.cycles(), pc::cycles_of_ms_ceil(100));
  EXPECT_EQ(m_.keyboard.size(), 1);
  EXPECT_EQ(clock_.cycles(), kTimerHz + pc::cycles_of_ms_ceil(100))
      << "from where the host's clock stood, the 100 ms took 100 ms";
}

int g_ticks = 0;
uint64_t g_worst_lag = 0;
void count_tick() {
  ++g_ticks;
  pc::Machine& m = pc::machine();
  g_worst_lag = std::max(g_worst_lag, m.backend().now() - m.event_cycles());
}

TEST_F(WindowTiming, EveryTickIsDeliveredAtItsOwnCycleWhileTheProgramWaitsForAKey) {
  start("+600 a");
  g_ticks = 0;
  g_worst_lag = 0;
  m_.set_vector(0x1C, &count_tick);
  core_->wait_key();
  EXPECT_EQ(m_.cycles(), pc::cycles_of_ms_ceil(600));
  EXPECT_EQ(g_ticks, static_cast<int>(pc::cycles_of_ms_ceil(600) / kCyclesPerTick));
  EXPECT_EQ(g_worst_lag, 0u);
}

TEST_F(WindowTiming, DrawingRunsAtMostTheSlackAheadAndIdleEarnsNoBurst) {
  using pc::kDrawCallCycles;
  using pc::kPaceSlackCycles;
  start();
  core_->sleep_until(kTimerHz / 4);  // idle: the pace starts afresh from now
  const uint64_t t0 = m_.cycles();
  ASSERT_EQ(t0, kTimerHz / 4);
  const uint64_t free_calls = kPaceSlackCycles / kDrawCallCycles;
  for (uint64_t i = 0; i < free_calls; ++i) core_->drew();
  EXPECT_EQ(m_.cycles(), t0) << "within the slack, drawing never waits";
  core_->drew();
  EXPECT_EQ(m_.cycles(), t0 + (free_calls + 1) * kDrawCallCycles);
  for (uint64_t n = free_calls + 2; n <= 1200; ++n) {
    core_->drew();
    ASSERT_LE(m_.cycles(), t0 + n * kDrawCallCycles) << n;
    ASSERT_GE(m_.cycles() + kPaceSlackCycles, t0 + n * kDrawCallCycles) << n;
  }
}

TEST_F(WindowTiming, ABusyTickPauseNapsToTheTickInsteadOfSpinning) {
  start();
  int polls = 0;
  const int32_t from = dos::biostime(0, 0);
  while (dos::biostime(0, 0) - from < 10) {
    ASSERT_LT(++polls, 100000) << "the clock never moved: the poll never napped";
  }
  EXPECT_EQ(m_.cycles() % kCyclesPerTick, 0u) << "the last nap ends at a tick";
  // Ten ticks cost a few dozen naps of 50 polls each, not a spin.
  EXPECT_LT(polls, 2000);
  EXPECT_LT(clock_.waits(), 40);
}

TEST(AudioTiming, ATonesSamplesStartAtItsStampAndTheStreamKeepsItsLag) {
  pc::testing::ManualClock clock;
  pc::sdl::AudioOut audio(clock);
  constexpr int kRate = 48000;
  constexpr int kFrames = 480;  // 10 ms
  audio.start(kRate, 1.0);
  clock.set(kTimerHz);  // the device starts a second into the run
  const uint64_t stamp = kTimerHz + pc::sdl::cycles_of_ms(200);
  audio.push({stamp, 440});
  std::vector<int16_t> out;
  std::vector<int16_t> buffer(kFrames);
  uint64_t first_sample_cycles = 0;
  for (int i = 0; i < 60; ++i) {
    const uint64_t position = audio.position_cycles();
    audio.fill(buffer.data(), kFrames);
    if (i > 0) {
      // Fed a fixed time behind the clock, to the sample.
      const uint64_t behind = clock.cycles() - position;
      EXPECT_NEAR(static_cast<double>(behind), static_cast<double>(pc::sdl::kRenderBehindCycles),
                  kTimerHz / kRate + 1.0)
          << i;
    } else {
      first_sample_cycles = clock.cycles() - pc::sdl::kRenderBehindCycles;
    }
    out.insert(out.end(), buffer.begin(), buffer.end());
    clock.advance(kFrames * kTimerHz / kRate);
  }
  size_t onset = 0;
  while (onset < out.size() && out[onset] == 0) ++onset;
  ASSERT_LT(onset, out.size()) << "the tone was never heard";
  const double onset_cycles =
      static_cast<double>(first_sample_cycles) + static_cast<double>(onset) * kTimerHz / kRate;
  // The ramp that keeps a start from clicking begins at zero: a few samples of grace.
  EXPECT_NEAR(onset_cycles, static_cast<double>(stamp), 4.0 * kTimerHz / kRate);
}

// The display's side of a run, on the program's thread where the manual clock lets it run:
// told that the program ran or flipped, it looks at the card when the pacer says and
// presents a new frame, with vsync at the refresh the present waits for, else as it looks.
struct ScreenSide {
  ScreenSide(uint64_t refresh_cycles, bool with_vsync)
      : refresh(refresh_cycles), vsync(with_vsync), pacer(refresh_cycles, with_vsync) {}

  void step(pc::sdl::WindowPort& port, const pc::VideoCard& card, uint64_t now) {
    if (port.activity_pending()) pacer.ran();
    if (port.take_flip()) pacer.flipped();
    if (!pacer.pending() || now < pacer.look_at()) return;
    port.take_activity();
    ++looks;
    const bool fresh = frames.take(card);
    const uint64_t at = fresh && vsync ? (now + refresh - 1) / refresh * refresh : now;
    if (fresh) shown.push_back(at);
    pacer.looked(at, fresh, 0);
  }

  const uint64_t refresh;
  const bool vsync;
  pc::sdl::FramePacer pacer;
  pc::sdl::FrameSource frames;
  std::vector<uint64_t> shown;  // when each new frame reached the screen
  int looks = 0;
};

constexpr uint64_t kRefresh60 = kTimerHz / 60;

// A row of the 640x350 mode's page `page` drawn in colour 1, one row per call.
void draw_row(pc::VideoCard& card, int page, int row) {
  std::memset(card.plane(0) + page * 32768 + row * 80, 0xFF, 80);
}

// Zeno's race flips a page every 50 ms and draws the next frame meanwhile on the hidden one;
// the opening reveal steps every 80 ms on the page shown. Each change is presented once, at
// the first refresh from the moment it is made: none is held for a later one, none skipped.
TEST_F(WindowTiming, EachFlipAndStepIsPresentedAtTheNextRefreshNoneHeldOrSkipped) {
  struct Case {
    const char* what;
    uint64_t interval_ms;
    bool flips;
    bool vsync;
  };
  const Case cases[] = {
      {"race", 50, true, false},
      {"race", 50, true, true},
      {"reveal", 80, false, false},
      {"reveal", 80, false, true},
  };
  constexpr int kChanges = 24;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + (c.vsync ? ", vsync" : ", no vsync"));
    clock_.set(0);
    start();
    ScreenSide screen(kRefresh60, c.vsync);
    clock_.on_wait = [&] { screen.step(*port_, m_.video, clock_.cycles()); };
    pc::VideoCard& card = m_.video;
    ASSERT_TRUE(card.set_mode(0x10));
    const uint64_t interval = pc::sdl::cycles_of_ms(c.interval_ms);
    for (int k = 0; k < kChanges; ++k) {
      ASSERT_EQ(m_.cycles(), k * interval);
      if (c.flips) {
        card.set_start((k % 2) * 32768);
        // The next frame, on the page now hidden, in three parts a few milliseconds apart.
        for (int part = 0; part < 3; ++part) {
          draw_row(card, (k + 1) % 2, k * 3 + part);
          core_->sleep_until(m_.cycles() + pc::sdl::cycles_of_ms(3));
        }
      } else {
        draw_row(card, 0, k);
      }
      core_->sleep_until((k + 1) * interval);
    }
    ASSERT_EQ(screen.shown.size(), size_t{kChanges}) << "a change was skipped or shown twice";
    for (int k = 0; k < kChanges; ++k) {
      const uint64_t made = k * interval;
      EXPECT_GE(screen.shown[k], made) << k;
      if (c.vsync) {
        EXPECT_LT(screen.shown[k], made + kRefresh60) << k << ": held past the next refresh";
      } else {
        EXPECT_EQ(screen.shown[k], made) << k << ": not presented as it came";
      }
    }
    const int looks = screen.looks;
    core_->sleep_until(m_.cycles() + kTimerHz);
    EXPECT_EQ(screen.shown.size(), size_t{kChanges}) << "a second that changes nothing";
    EXPECT_LE(screen.looks - looks, 1) << "idle, the display looks once at most";
    clock_.on_wait = nullptr;
    TearDown();
  }
}

// A program that draws its next frame on the hidden page and then waits in short naps (its
// delay polling the clock) keeps the display looking once a refresh and finding nothing. A
// flip made just after such a look wakes the display, which looks at once: the page is
// presented at the very next refresh, not a refresh later. A flip soon after a present still
// waits its refresh.
TEST_F(WindowTiming, AFlipJustAfterAnEmptyLookIsPresentedAtTheVeryNextRefresh) {
  for (const bool vsync : {false, true}) {
    SCOPED_TRACE(vsync ? "vsync" : "no vsync");
    clock_.set(0);
    start();
    ScreenSide screen(kRefresh60, vsync);
    struct Display {
      ScreenSide* screen;
      pc::sdl::WindowPort* port;
      pc::VideoCard* card;
      pc::testing::ManualClock* clock;
    } display{&screen, port_.get(), &m_.video, &clock_};
    // The activity signal wakes the display thread, which looks as the pacer says.
    port_->set_activity_signal(
        [](void* context) {
          auto* d = static_cast<Display*>(context);
          d->screen->step(*d->port, *d->card, d->clock->cycles());
        },
        &display);
    clock_.on_wait = [&] { screen.step(*port_, m_.video, clock_.cycles()); };
    const uint64_t ms = pc::sdl::cycles_of_ms(1);
    auto nap_ms = [&] {
      const uint64_t until = m_.cycles() + ms;
      core_->sleep_until(until);
      EXPECT_EQ(m_.cycles(), until) << "a nap of the program's was cut short";
    };
    // Naps a millisecond at a time while `waiting`, for as long as 100 ms.
    auto nap_while = [&](auto waiting) {
      for (int i = 0; i < 100 && waiting(); ++i) nap_ms();
    };
    ASSERT_TRUE(m_.set_mode(0x10));
    draw_row(m_.video, 0, 0);
    nap_while([&] { return screen.shown.empty(); });
    constexpr int kFlips = 8;
    for (int k = 0; k < kFlips; ++k) {
      const int hidden = (k + 1) % 2;
      draw_row(m_.video, hidden, k + 1);
      const size_t shown = screen.shown.size();
      const int looks = screen.looks;
      nap_while([&] { return screen.looks == looks; });
      ASSERT_EQ(screen.shown.size(), shown) << k << ": the hidden page was shown";
      const uint64_t made = m_.cycles();
      m_.set_display_start(static_cast<uint32_t>(hidden) * 32768);
      nap_while([&] { return screen.shown.size() == shown; });
      ASSERT_EQ(screen.shown.size(), shown + 1) << k << ": the flip was never shown";
      const uint64_t next = vsync ? (made + kRefresh60 - 1) / kRefresh60 * kRefresh60 : made;
      EXPECT_EQ(screen.shown.back(), next) << k << ": held past the next refresh";
    }
    // Flipped 2 ms after the last: no faster than the display shows.
    draw_row(m_.video, 1, kFlips + 1);
    nap_ms();
    nap_ms();
    m_.set_display_start(32768);
    const uint64_t before = screen.shown.back();
    for (int i = 0; i < 60; ++i) nap_ms();
    ASSERT_EQ(screen.shown.size(), size_t{kFlips + 2}) << "a flip skipped or shown twice";
    EXPECT_GE(screen.shown.back() - before, kRefresh60) << "faster than the display shows";
    EXPECT_LT(screen.shown.back() - before, kRefresh60 + ms) << "held past the refresh";
    clock_.on_wait = nullptr;
    port_->set_activity_signal(nullptr, nullptr);
    TearDown();
  }
}

// Drawing that changes the screen every 2 ms (the Hilbert curve) is presented once a
// refresh, never faster (the display would spend a core on frames nobody sees) and never a
// refresh late.
TEST_F(WindowTiming, DrawingFasterThanTheRefreshIsPresentedOnceARefresh) {
  for (const bool vsync : {false, true}) {
    SCOPED_TRACE(vsync ? "vsync" : "no vsync");
    clock_.set(0);
    start();
    ScreenSide screen(kRefresh60, vsync);
    clock_.on_wait = [&] { screen.step(*port_, m_.video, clock_.cycles()); };
    ASSERT_TRUE(m_.video.set_mode(0x10));
    const uint64_t step = pc::sdl::cycles_of_ms(2);
    for (int k = 0; k < 150; ++k) {
      draw_row(m_.video, 0, k);
      core_->sleep_until((k + 1) * step);
    }
    ASSERT_GE(screen.shown.size(), 2u);
    for (size_t i = 1; i < screen.shown.size(); ++i) {
      const uint64_t gap = screen.shown[i] - screen.shown[i - 1];
      EXPECT_GE(gap, kRefresh60) << i << ": faster than the display shows";
      EXPECT_LE(gap, kRefresh60 + step) << i << ": held past the refresh";
    }
    EXPECT_GE(screen.shown.size(), size_t{150 * 2 / 17}) << "frames lost";
    clock_.on_wait = nullptr;
    TearDown();
  }
}

}  // namespace

TEST_F(WindowTiming, AWordAboutTheLibraryReachesTheDisplayOnce) {
  start();
  std::string line;
  EXPECT_FALSE(port_->take_notice(&line));
  m_.notice("library", "iter.gxl: cannot be opened");
  m_.notice("library", "iter.gxl: cannot be opened");  // said once per run
  ASSERT_TRUE(port_->take_notice(&line));
  EXPECT_EQ(line, "iter.gxl: cannot be opened");
  EXPECT_FALSE(port_->take_notice(&line));
  EXPECT_TRUE(port_->take_activity()) << "the display was not told to look";
}

TEST_F(WindowTiming, AnIdleKeyWaitNapsStraightToItsKeyWithNoTickHooked) {
  start("+600 a");
  core_->wait_key();
  EXPECT_EQ(m_.cycles(), pc::cycles_of_ms_ceil(600));
  EXPECT_EQ(clock_.waits(), 1) << "nothing watches the ticks, so none wakes the wait";
  EXPECT_EQ(m_.keyboard.pop(), 0x1E61);
}

// A person's key is taken after the nap it came in, and the recording names that nap: a wake
// of the nap for the host's own ends (a record key's mark, a wake whose key an earlier nap
// took already) must end no nap of the program's, or a replay, which has none, counts the
// naps differently and types the key at another moment.
TEST_F(WindowTiming, AMarkOrAStaleWakeEndsNoNapOfTheProgramsAndIsTakenWhereItFalls) {
  enum class Host { kNothing, kStaleWake, kMark };
  std::vector<uint64_t> naps;
  for (const Host host : {Host::kNothing, Host::kStaleWake, Host::kMark}) {
    start();
    std::vector<pc::RunMark> marks;
    core_->set_mark_sink([&](const pc::RunMark& mark) { marks.push_back(mark); });
    int waits = 0;
    clock_.on_wait = [&] {
      clock_.advance(kTimerHz / 2);
      if (++waits == 1 && host != Host::kNothing) {
        if (host == Host::kMark) core_->request_mark();
        port_->wake();
        return;
      }
      m_.post_key(0x1C0D);
      port_->wake();
    };
    core_->wait_key();
    EXPECT_EQ(m_.keyboard.pop(), 0x1C0D);
    ASSERT_EQ(session_->recording().size(), 1u);
    naps.push_back(session_->recording()[0].nap);
    const uint64_t came = session_->recording()[0].cycles;
    if (host == Host::kMark) {
      ASSERT_EQ(marks.size(), 1u);
      EXPECT_EQ(marks[0].kind, pc::RunMark::Kind::kAsked);
      EXPECT_EQ(marks[0].cycles, kTimerHz / 2) << "the mark is the moment the nap was woken at";
      EXPECT_EQ(came, kTimerHz) << "and the key came half a second later";
    } else {
      EXPECT_TRUE(marks.empty());
    }
  }
  EXPECT_EQ(naps[1], naps[0]);
  EXPECT_EQ(naps[2], naps[0]);
}
