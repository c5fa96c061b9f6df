// One run of the window back end, in three steps: set-up (the program thread, then SDL and
// the window while the program starts, the first frame, and the audio device opened on a
// thread of its own), the event loop on the calling thread, and tear-down (the program
// thread joined, the audio drained, SDL shut down).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "audio_out.h"
#include "core/core.h"
#include "display.h"
#include "host/session.h"
#include "video_recorder.h"
#include "window_clock.h"
#include "window_port.h"

namespace pc::sdl {

struct WindowRun {
  WindowRun(Session& s, uint32_t start_of_day)
      : session(s),
        port(clock, start_of_day),
        core(s, port),
        audio(port.emulated_clock()),
        recorder(core, s.options().calm) {}

  Session& session;
  RealClock clock;
  Display display;
  WindowPort port;
  Core core;
  AudioOut audio;
  VideoRecorder recorder;  // Ctrl+F7
  bool timing = false;     // TESSELLON_TIMING: start-up stages on standard error
  bool sdl_started = false;
  uint32_t activity_event = 0;
  uint32_t done_event = 0;
  uint32_t stop_event = 0;  // a stop signal was caught
  std::thread program;
  std::thread audio_opener;
  // Set once SDL's events run: the program thread's signals to the loop wait until then.
  std::atomic<bool> loop_ready{false};
  std::atomic<bool> done{false};
  int status = 1;
};

// False, with the status to end with, when the window cannot be made; the program, started
// meanwhile, has been ended then and its outputs completed.
bool set_up(WindowRun& run, int* status);
// Runs until the program has ended: events, frames, quit requests and stop signals.
void event_loop(WindowRun& run);
// Joins the program thread and drains the audio; returns the program's status.
int tear_down(WindowRun& run);

// The window back end's whole run, as the back-end table calls it.
int run_window(Session& session);

void log_timing(const char* what);
// With the timing log: the frame last taken from the card, its start address and hash.
void log_frame(const Display& display);

// Any thread: blocks until the run in progress has started SDL's events, so that an event
// pushed from the program's thread (which starts before the window) is not dropped.
void wait_for_window_events();
// Any thread: how many times the run in progress has begun to wait for the person; 0 when
// no run is in progress.
uint64_t window_person_waits();

}  // namespace pc::sdl
