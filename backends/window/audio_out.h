// The speaker on the host's audio device. The device is opened once and keeps running,
// silent between tones; the synth renders the stamped changes a fixed time behind real time,
// so when a tone is heard depends on its stamp and never on when a thread got to run.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "output/speaker_synth.h"
#include "window_clock.h"

namespace pc::sdl {

// How far behind real time the synth renders: room for a change to reach the audio thread
// before its samples are due.
constexpr uint64_t kRenderBehindCycles = cycles_of_ms(30);
constexpr int kDeviceRate = 48000;
constexpr int kDeviceFrames = 512;

// Keeps the synth's sample clock on real time. `error` is how many samples the render
// position lags the target (negative: ahead); the result is the shift to apply now. While
// silent the shift is free and the smoothed error is taken whole; while a tone sounds it is
// taken a little at a time, so the tone's timing never jumps, unless the lag is gross.
class StreamAlign {
 public:
  explicit StreamAlign(int rate) : rate_(rate) {}
  int64_t correction(int64_t error, bool silent);

 private:
  int rate_;
  bool primed_ = false;
  double smoothed_ = 0;
};

class AudioOut {
 public:
  explicit AudioOut(const WindowClock& clock) : clock_(clock) {}
  ~AudioOut();
  AudioOut(const AudioOut&) = delete;
  AudioOut& operator=(const AudioOut&) = delete;

  // Opens the default device at `volume` (0..1) and starts it. False, with a reason, when
  // the host has no usable device; the program then runs without sound.
  bool open(double volume, std::string* error);
  // Sets up the synth for a device of `rate` samples a second; open() calls it with the
  // device's own rate, a test without a device calls it directly and then fill().
  void start(int rate, double volume);
  // The device's buffer of `count` samples, due now: the audio thread's callback.
  void fill(int16_t* out, int count);
  bool is_open() const { return device_ != 0; }

  // Program thread: the speaker changed. Kept until the device plays it, from before the
  // device is open on; dropped once the device could not be opened.
  void push(const SpeakerChange& change);
  // Silences the speaker at `end_cycles`, lets what is still due be heard (the ramp out
  // included, so stopping never clicks), then closes the device.
  void finish(uint64_t end_cycles);
  // Emulated time of the next sample the device gets.
  uint64_t position_cycles();
  // Any thread: the speaker falls silent (ramping out) and the stream takes the emulated
  // clock afresh, wherever it now stands: after a step back, a pause or a change of speed.
  void restart();

 private:
  void refuse();
  static void SDLCALL fill_callback(void* self, Uint8* stream, int len);

  const WindowClock& clock_;
  SDL_AudioDeviceID device_ = 0;
  int rate_ = kDeviceRate;
  std::mutex lock_;  // guards everything below (the audio thread holds it while it fills)
  std::vector<SpeakerChange> queue_;
  bool refused_ = false;  // the device could not be opened
  std::unique_ptr<SpeakerSynth> synth_;
  std::unique_ptr<StreamAlign> align_;
  int64_t base_ = 0;          // emulated sample = synth sample + base_
  double last_hz_ = 0;        // the tone of the latest change handed to the synth
  uint64_t last_cycles_ = 0;  // and its stamp
};

}  // namespace pc::sdl
