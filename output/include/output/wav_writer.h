// Streams the speaker's output into a 16-bit mono PCM WAV file as emulated time passes; the
// header's sizes are filled in when the file is finished, and only then is it renamed into
// place.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "output/output_file.h"
#include "output/speaker_synth.h"

namespace pc {

class WavWriter {
 public:
  static constexpr int kSampleRate = 44100;

  WavWriter() = default;
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;
  ~WavWriter();

  // A relative `path` is taken from the folder `base`.
  bool open(const std::string& path, std::string* error, int base = AT_FDCWD);
  bool is_open() const { return file_.is_open(); }
  // The speaker changed; everything before the change is rendered first.
  void change(const SpeakerChange& change);
  // Renders up to `end_cycles` and completes the file; when anything could not be written,
  // false with one line, and no file is left.
  bool finish(uint64_t end_cycles, std::string* error);
  // Drops the file: the target stays as it was.
  void abandon() { file_.abandon(); }

 private:
  void render_until(uint64_t cycles);

  OutputFile file_;
  SpeakerSynth synth_{kSampleRate, 1.0};
  uint64_t samples_ = 0;
};

}  // namespace pc
