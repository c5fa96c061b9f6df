#include "output/wav_writer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "output/message_text.h"

namespace pc {
namespace {

void put_le(uint8_t* out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

// RIFF/WAVE header of a PCM stream of `data_bytes`.
//   0 "RIFF", 4 size-8, 8 "WAVE", 12 "fmt ", 16 16, 20 format 1, 22 channels,
//  24 rate, 28 bytes/s, 32 block align, 34 bits, 36 "data", 40 data size.
void make_header(uint8_t out[44], uint32_t data_bytes) {
  std::memcpy(out, "RIFF", 4);
  put_le(out + 4, 36 + data_bytes, 4);
  std::memcpy(out + 8, "WAVEfmt ", 8);
  put_le(out + 16, 16, 4);
  put_le(out + 20, 1, 2);
  put_le(out + 22, 1, 2);
  put_le(out + 24, WavWriter::kSampleRate, 4);
  put_le(out + 28, WavWriter::kSampleRate * 2, 4);
  put_le(out + 32, 2, 2);
  put_le(out + 34, 16, 2);
  std::memcpy(out + 36, "data", 4);
  put_le(out + 40, data_bytes, 4);
}

}  // namespace

WavWriter::~WavWriter() = default;

bool WavWriter::open(const std::string& path, std::string* error, int base) {
  if (!file_.open(path, error, base)) return false;
  // A stream cannot be gone back over for the sizes: it gets the largest ones, as players
  // take them for "until the stream ends".
  uint8_t header[44];
  make_header(header, file_.is_stream() ? 0xFFFFFFFFu - 36 : 0);
  file_.write(header, sizeof header);
  return true;
}

void WavWriter::render_until(uint64_t cycles) {
  if (!file_.is_open()) return;
  // Sample n sounds at n / rate seconds; everything before `cycles` is due. A WAV's sizes
  // are 32-bit, so past about 13 hours of sound the file ends there.
  constexpr uint64_t kMaxSamples = (0xFFFFFFFFull - 36) / 2;
  const uint64_t target = std::min(kMaxSamples, (cycles * kSampleRate + kTimerHz - 1) / kTimerHz);
  std::vector<int16_t> block(4096);
  std::vector<uint8_t> bytes(block.size() * 2);
  while (samples_ < target) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(block.size(), target - samples_));
    synth_.render(block.data(), n);
    for (size_t i = 0; i < n; ++i) {
      const auto v = static_cast<uint16_t>(block[i]);
      bytes[2 * i] = static_cast<uint8_t>(v);
      bytes[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
    file_.write(bytes.data(), 2 * n);
    samples_ += n;
  }
}

void WavWriter::change(const SpeakerChange& change) {
  render_until(change.cycles);
  synth_.change(change);
}

bool WavWriter::finish(uint64_t end_cycles, std::string* error) {
  if (!file_.is_open()) return true;
  render_until(end_cycles);
  if (file_.is_stream()) return file_.commit(error);
  uint8_t header[44];
  make_header(header, static_cast<uint32_t>(samples_ * 2));
  if (std::fseek(file_.stream(), 0, SEEK_SET) != 0) {
    *error = "cannot write " + escaped(file_.path()) + ": " + std::strerror(errno);
    file_.abandon();
    return false;
  }
  file_.write(header, sizeof header);
  return file_.commit(error);
}

}  // namespace pc
