// The speaker for Web Audio: the stamped changes rendered by the same band-limited synth as
// the window and --wav, a fixed time behind real time, in blocks that the page schedules
// back to back on its audio context.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "machine/machine.h"
#include "output/speaker_synth.h"

namespace pc::web {

class WebAudio {
 public:
  // Program side: the speaker changed. Before the audio starts only the tone now sounding
  // is kept, so that a tone already on when sound is allowed is heard from then on.
  void change(const SpeakerChange& change);
  // Starts the synth at `rate` samples a second; its first sample is emulated time
  // `start_cycles`.
  void start(int rate, double volume, uint64_t start_cycles);
  bool started() const { return synth_ != nullptr; }
  // Renders the samples up to emulated time `until_cycles` into buffer(); returns how many.
  int render(uint64_t until_cycles);
  // The speaker falls silent and the synth's next sample is emulated time `now_cycles`:
  // after a step back, a pause or a change of speed, wherever emulated time now stands.
  void restart(uint64_t now_cycles);
  const float* buffer() const { return buffer_.data(); }

 private:
  std::unique_ptr<SpeakerSynth> synth_;
  int rate_ = 0;
  uint64_t base_cycles_ = 0;
  double last_hz_ = 0;
  std::vector<int16_t> samples_;
  std::vector<float> buffer_;
};

}  // namespace pc::web
