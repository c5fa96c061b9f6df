// Turns the speaker's stamped changes into 16-bit samples: a band-limited square wave,
// DC-blocked, well below full scale, with short ramps so that starting and stopping never
// click. Used for the audio device and for --wav alike, so both sound the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

#include "machine/machine.h"

namespace pc {

class SpeakerSynth {
 public:
  SpeakerSynth(int sample_rate, double volume);  // volume 0..1 of the synth's own level
  void set_volume(double volume);
  // From change.cycles on the speaker sounds change.freq_hz (0: silent). Changes come in
  // time order.
  void change(const SpeakerChange& change);
  // The next `count` samples, continuing where the last call ended (sample 0 is emulated
  // time 0).
  void render(int16_t* out, size_t count);
  uint64_t samples_rendered() const { return rendered_; }

 private:
  int rate_;
  double volume_;
  uint64_t rendered_ = 0;
  std::deque<SpeakerChange> pending_;
  double freq_ = 0;  // the oscillator's tone; kept while ramping out after a stop
  bool on_ = false;  // the speaker sounds (the level ramps towards 1)
  double phase_ = 0;
  double level_ = 0;  // ramps between 0 and 1 on start and stop
  double dc_x_ = 0;
  double dc_y_ = 0;
};

}  // namespace pc
