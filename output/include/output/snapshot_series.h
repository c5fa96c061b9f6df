// --snap: the screen as shown, written as DIR/NNNN.png (0000, 0001, ...) and listed in
// DIR/index.tsv with its BIOS mode, the emulated milliseconds it was taken at, and what took
// it ("key", "flip", "mode", "every").
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "machine/video_card.h"

namespace pc {

class SnapshotSeries {
 public:
  SnapshotSeries() = default;
  SnapshotSeries(const SnapshotSeries&) = delete;
  SnapshotSeries& operator=(const SnapshotSeries&) = delete;
  ~SnapshotSeries();

  // Makes the folder (taken as an absolute path now) and starts its index.
  bool open(const std::string& dir, std::string* error);
  bool is_open() const { return index_ != nullptr; }
  // Writes what `card` shows at emulated time `cycles`. A snapshot that cannot be written
  // leaves the run going; finish() reports the first such failure.
  void take(const VideoCard& card, uint64_t cycles, const char* why);
  // Closes the index. False, with the first failure, when anything could not be written.
  bool finish(std::string* error);

 private:
  std::string dir_;
  std::FILE* index_ = nullptr;
  int count_ = 0;
  std::string error_;
};

}  // namespace pc
