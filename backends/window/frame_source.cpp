#include "frame_source.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>

namespace pc::sdl {

FrameSource::Change FrameSource::shown_changed(const VideoCard& card) {
  const ModeInfo& mode = card.mode();
  uint8_t rgb[16][3];
  card.palette_rgb(rgb);
  const bool colours = valid_ && std::memcmp(rgb_, rgb, sizeof rgb) == 0;
  bool same = valid_ && mode_ == mode.bios_mode && start_ == card.start();
  if (mode.text) {
    // The scan-out draws the cells; no plane and no cursor shows.
    const size_t cells = size_t{VideoCard::kTextCols} * VideoCard::kTextRows;
    same = same && text_.size() == cells &&
           std::memcmp(text_.data(), card.text(), cells * sizeof(uint16_t)) == 0;
    if (!same) text_.assign(card.text(), card.text() + cells);
    shown_.clear();
  } else {
    // The shown page: from the start address on, continued at the plane's start where it runs
    // past its end, as the scan-out reads it.
    const size_t bytes = static_cast<size_t>(mode.bytes_per_line) * mode.height;
    const size_t from = card.start() & (VideoCard::kPlaneBytes - 1);
    const size_t head = std::min(bytes, VideoCard::kPlaneBytes - from);
    same = same && shown_.size() == 4 * bytes;
    for (int p = 0; p < 4 && same; ++p) {
      const uint8_t* kept = shown_.data() + p * bytes;
      const uint8_t* plane = card.plane(p);
      same = std::memcmp(kept, plane + from, head) == 0 &&
             std::memcmp(kept + head, plane, bytes - head) == 0;
    }
    if (!same) {
      shown_.resize(4 * bytes);
      for (int p = 0; p < 4; ++p) {
        uint8_t* kept = shown_.data() + p * bytes;
        const uint8_t* plane = card.plane(p);
        std::memcpy(kept, plane + from, head);
        std::memcpy(kept + head, plane, bytes - head);
      }
    }
    text_.clear();
  }
  if (same && colours) return Change::kNone;
  valid_ = true;
  mode_ = mode.bios_mode;
  start_ = card.start();
  std::memcpy(rgb_, rgb, sizeof rgb);
  return same ? Change::kColours : Change::kPicture;
}

bool FrameSource::take(const VideoCard& card) {
  using Clock = std::chrono::steady_clock;
  Clock::duration logging{};
  {
    // The frame is copied in one piece under the card's lock, so it is never torn.
    std::lock_guard<std::mutex> guard(card.lock());
    const Change change = shown_changed(card);
    if (change == Change::kNone) return false;
    if (change == Change::kColours) {
      // Only colours changed: a new frame only if the picture shows one of them.
      next_.resize(argb_.size());
      card.scanout_argb(next_.data());
      if (next_ == argb_) return false;
      argb_.swap(next_);
    } else {
      width_ = card.mode().width;
      height_ = card.mode().height;
      argb_.resize(static_cast<size_t>(width_) * height_);
      card.scanout_argb(argb_.data());
    }
    if (hash_frames_) {
      const Clock::time_point begun = Clock::now();
      indices_.resize(argb_.size());
      card.scanout_indices(indices_.data());
      logging += Clock::now() - begun;
    }
  }
  ++count_;
  const uint32_t first = uniform_argb();
  uniform_ = std::all_of(argb_.begin(), argb_.end(), [first](uint32_t px) { return px == first; });
  if (hash_frames_) {
    const Clock::time_point begun = Clock::now();
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i + 8 <= indices_.size(); i += 8) {
      uint64_t word = 0;
      for (int b = 7; b >= 0; --b) word = (word << 8) | indices_[i + b];
      h = (h ^ word) * 1099511628211ull;
    }
    hash_ = h;
    logging += Clock::now() - begun;
  }
  hash_ms_ = std::chrono::duration<double, std::milli>(logging).count();
  return true;
}

}  // namespace pc::sdl
