// Streams the speaker's output into a 16-bit mono PCM WAV file as emulated time passes; the
// header's sizes are filled in when the file is finished.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "output/speaker_synth.h"

namespace pc {

class WavWriter {
 public:
  static constexpr int kSampleRate = 44100;

  WavWriter() = default;
  WavWriter(const WavWriter&) = delete;
  WavWriter& operator=(const WavWriter&) = delete;
  ~WavWriter();

  bool open(const std::string& path, std::string* error);
  bool is_open() const { return file_ != nullptr; }
  // The speaker changed; everything before the change is rendered first.
  void change(const SpeakerChange& change);
  // Renders up to `end_cycles` and completes the file.
  bool finish(uint64_t end_cycles, std::string* error);

 private:
  void render_until(uint64_t cycles);

  std::FILE* file_ = nullptr;
  std::string path_;
  SpeakerSynth synth_{kSampleRate, 1.0};
  uint64_t samples_ = 0;
  bool failed_ = false;
};

}  // namespace pc
