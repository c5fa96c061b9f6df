#include "frame_source.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace pc::sdl {

bool FrameSource::take(const VideoCard& card) {
  int width = 0;
  int height = 0;
  {
    // The frame is copied in one piece under the card's lock, so it is never torn.
    std::lock_guard<std::mutex> guard(card.lock());
    if (!watch_.update(card)) return false;
    mode_ = card.mode().bios_mode;
    start_ = card.start();
    width = card.mode().width;
    height = card.mode().height;
    next_.resize(static_cast<size_t>(width) * height);
    card.scanout_argb(next_.data());
    if (hash_frames_) {
      indices_.resize(next_.size());
      card.scanout_indices(indices_.data());
    }
  }
  if (width == width_ && height == height_ && next_.size() == argb_.size() &&
      std::memcmp(next_.data(), argb_.data(), next_.size() * 4) == 0) {
    return false;
  }
  argb_.swap(next_);
  width_ = width;
  height_ = height;
  ++count_;
  const uint32_t first = uniform_argb();
  uniform_ = std::all_of(argb_.begin(), argb_.end(), [first](uint32_t px) { return px == first; });
  if (hash_frames_) {
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i + 8 <= indices_.size(); i += 8) {
      uint64_t word = 0;
      for (int b = 7; b >= 0; --b) word = (word << 8) | indices_[i + b];
      h = (h ^ word) * 1099511628211ull;
    }
    hash_ = h;
  }
  return true;
}

}  // namespace pc::sdl
