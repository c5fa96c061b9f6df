// The frames the display takes from the card: the shown page scanned out whenever the card
// may show something new, and counted as a new frame only when its picture differs from the
// last one, so that drawing on a hidden page costs the screen nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/video_card.h"
#include "output/card_watch.h"

namespace pc::sdl {

class FrameSource {
 public:
  // Takes the card's lock. True when the picture shown now is new.
  bool take(const VideoCard& card);
  // The next take finds a new frame whatever the card shows.
  void forget() {
    watch_.forget();
    argb_.clear();
  }

  const std::vector<uint32_t>& argb() const { return argb_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // The whole frame is one colour (every mode set gives one), uniform_argb().
  bool uniform() const { return uniform_; }
  uint32_t uniform_argb() const { return argb_.empty() ? 0 : argb_[0]; }

  // For the timing log: the BIOS mode and start address the card showed at the last take,
  // the new frames counted and, when asked for, a hash of each one's colour numbers
  // (FNV-1a over 64-bit little-endian words).
  void set_hash_frames(bool on) { hash_frames_ = on; }
  uint8_t mode() const { return mode_; }
  uint32_t start() const { return start_; }
  uint64_t count() const { return count_; }
  uint64_t hash() const { return hash_; }

 private:
  CardWatch watch_;
  std::vector<uint32_t> argb_;
  std::vector<uint32_t> next_;
  std::vector<uint8_t> indices_;
  int width_ = 0;
  int height_ = 0;
  bool uniform_ = false;
  bool hash_frames_ = false;
  uint8_t mode_ = 0;
  uint32_t start_ = 0;
  uint64_t count_ = 0;
  uint64_t hash_ = 0;
};

}  // namespace pc::sdl
