// The frames the display takes from the card, a new one only when the picture shown
// differs. Whenever the card may show something new, what its scan-out reads (the mode, the
// start address, the shown page's bytes of each plane, the text screen, the colours the
// numbers show) is compared with what the last frame was made of. A difference in the
// page is a new frame, scanned out and not compared again: drawing on a hidden page costs
// the screen one compare of the shown page. Only when nothing but colours changed is the
// picture scanned out and compared, so that a colour no pixel shows is no frame.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/video_card.h"

namespace pc::sdl {

class FrameSource {
 public:
  // Takes the card's lock. True when the picture shown now is new.
  bool take(const VideoCard& card);
  // The next take finds a new frame whatever the card shows.
  void forget() {
    valid_ = false;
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
  // How long the last take spent on that hash, in ms: the log's cost, not the frame's.
  double hash_ms() const { return hash_ms_; }

 private:
  enum class Change { kNone, kColours, kPicture };
  // Call with the card's lock held. What of that the scan-out reads differs from the last
  // call (and remembers it).
  Change shown_changed(const VideoCard& card);

  bool valid_ = false;
  uint8_t rgb_[16][3] = {};
  std::vector<uint8_t> shown_;  // each plane's shown bytes, one plane after another
  std::vector<uint16_t> text_;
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
  double hash_ms_ = 0;
};

}  // namespace pc::sdl
