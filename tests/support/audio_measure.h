// Measurements on 16-bit mono samples, for the speaker's synth and the WAV files written from
// it: levels, steps, tone frequency and the spans in which something sounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace audio {

// The samples of a 16-bit mono PCM WAV as the WAV writer makes it (44-byte header); empty
// when the file is not one.
std::vector<int16_t> wav_samples(const std::filesystem::path& path);

// Largest |sample| in [from, to).
int peak(const std::vector<int16_t>& s, size_t from, size_t to);
// Largest step between neighbouring samples in [from, to).
int max_step(const std::vector<int16_t>& s, size_t from, size_t to);
// Mean sample value over [from, to).
double mean(const std::vector<int16_t>& s, size_t from, size_t to);
// The tone's frequency in [from, to): whole cycles between the first and the last rising zero
// crossing, each placed between its samples; 0 without two crossings.
double tone_hz(const std::vector<int16_t>& s, size_t from, size_t to, int rate);

struct Span {
  size_t from = 0;  // first sample of the span
  size_t to = 0;    // one past its last
};
// The stretches in which the level, taken over blocks of `block` samples, exceeds
// `threshold`; stretches apart by less than `bridge` samples count as one.
std::vector<Span> sounding_spans(const std::vector<int16_t>& s, int threshold, size_t block,
                                 size_t bridge);

}  // namespace audio
