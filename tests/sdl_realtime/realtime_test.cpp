// Real-time smoke tests of the window: the real clock, SDL's event queue and the audio
// device's own thread together. They assert what happens, never how fast; a run that hangs
// is caught by the suite's time limit. Run alone (RUN_SERIAL, label "realtime").
#include <SDL.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "audio_out.h"
#include "host/session.h"
#include "machine/machine.h"
#include "tests/support/window_input.h"
#include "window_clock.h"
#include "window_run.h"

namespace {

uint16_t g_word = 0;

TEST(RealTime, AKeyPressedInTheWindowCutsAnHourLongSleepShort) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  pc::Options options;
  options.mute = true;
  pc::Session session(pc::machine(), options, {}, []() -> int {
    pc::Machine& m = pc::machine();
    SDL_Event ev{};
    ev.type = SDL_KEYDOWN;
    ev.key.state = SDL_PRESSED;
    ev.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    pc::testing::push_to_window(ev);
    m.backend().sleep_until(m.cycles() + 3600 * pc::kTimerHz);
    g_word = m.keyboard.empty() ? 0 : m.keyboard.pop();
    return 0;
  });
  std::string error;
  ASSERT_TRUE(session.open(&error)) << error;
  EXPECT_EQ(pc::sdl::run_window(session), 0);
  EXPECT_EQ(g_word, 0x011B);
}

TEST(RealTime, TheAudioDevicePlaysBehindTheClockAndDrainsAtTheEnd) {
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
  {
    const pc::sdl::RealClock clock;
    pc::sdl::AudioOut audio(clock);
    std::string error;
    ASSERT_TRUE(audio.open(0.5, &error)) << error;
    audio.push({clock.cycles() + pc::sdl::cycles_of_ms(50), 440});
    // The device's thread moves the stream on by itself and, once it has settled, feeds it
    // behind the clock.
    while (audio.position_cycles() < pc::sdl::cycles_of_ms(200)) SDL_Delay(5);
    EXPECT_LT(audio.position_cycles(), clock.cycles());
    const uint64_t end = clock.cycles();
    audio.finish(end);
    EXPECT_FALSE(audio.is_open());
    EXPECT_GE(audio.position_cycles(), end);
  }
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace
