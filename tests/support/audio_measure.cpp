/*
 * Loads a WAV into samples and measures them by plain scans. The range measurements stop at the
 * last sample, so `to` may lie past the end, and an empty range gives 0. The search for sounding
 * spans takes its level from peak, block by block.
 */
#include "tests/support/audio_measure.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "tests/support/scenario.h"

namespace audio {

std::vector<int16_t> wav_samples(const std::filesystem::path& path) {
  const std::string bytes = scenario::read_file(path);
  if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(36, 4, "data") != 0)
    return {};
  // The division drops an odd last byte, so the copy never reads past the file's bytes.
  std::vector<int16_t> out((bytes.size() - 44) / 2);
  std::memcpy(out.data(), bytes.data() + 44, out.size() * 2);
  return out;
}

int peak(const std::vector<int16_t>& s, size_t from, size_t to) {
  int most = 0;
  for (size_t i = from; i < to && i < s.size(); ++i) most = std::max(most, std::abs(int(s[i])));
  return most;
}

int max_step(const std::vector<int16_t>& s, size_t from, size_t to) {
  int most = 0;
  for (size_t i = from + 1; i < to && i < s.size(); ++i)
    most = std::max(most, std::abs(s[i] - s[i - 1]));
  return most;
}

double mean(const std::vector<int16_t>& s, size_t from, size_t to) {
  to = std::min(to, s.size());
  if (to <= from) return 0;
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += s[i];
  return sum / static_cast<double>(to - from);
}

double tone_hz(const std::vector<int16_t>& s, size_t from, size_t to, int rate) {
  double first = -1, last = -1;
  // From -1, the first crossing only opens the count: three crossings make two cycles.
  int cycles = -1;
  for (size_t i = from + 1; i < to && i < s.size(); ++i) {
    if (s[i - 1] < 0 && s[i] >= 0) {
      // A straight line between the samples: -100 then 300 puts the crossing a quarter sample
      // after i - 1.
      const double at = static_cast<double>(i - 1) + double(-s[i - 1]) / double(s[i] - s[i - 1]);
      if (first < 0) first = at;
      last = at;
      ++cycles;
    }
  }
  if (cycles < 1) return 0;
  return cycles * double(rate) / (last - first);
}

std::vector<Span> sounding_spans(const std::vector<int16_t>& s, int threshold, size_t block,
                                 size_t bridge) {
  std::vector<Span> spans;
  for (size_t b = 0; b < s.size(); b += block) {
    const size_t end = std::min(s.size(), b + block);
    if (peak(s, b, end) <= threshold) continue;
    // Blocks come in order, so only the last span can grow: with a bridge of 132, one ending at
    // 1000 takes in a loud block starting at 1132, but not one at 1133.
    if (!spans.empty() && b <= spans.back().to + bridge) {
      spans.back().to = end;
    } else {
      spans.push_back({b, end});
    }
  }
  return spans;
}

}  // namespace audio
